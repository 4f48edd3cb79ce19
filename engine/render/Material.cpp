/*
 * Creates lit and unlit materials and reads their properties with a caller-supplied fallback. Both
 * factories go through the ordinary constructor and setters, so their results can be changed later
 * like any other material.
 */
#include "engine/render/Material.h"

#include <utility>

namespace engine {

Material::Material(std::string name, MaterialShader shader) : name_(std::move(name)), shader_(shader) {}

std::shared_ptr<Material> Material::Lit(std::string name, const Color& baseColor, const Color& emission) {
  auto material = std::make_shared<Material>(std::move(name), MaterialShader::Lit);
  material->SetColor(ShaderProperty::BaseColor, baseColor);
  // Black emission is not stored, so HasProperty stays false for it and GetColor returns the
  // caller's fallback. Alpha plays no part in this test.
  if (emission.r != 0.0f || emission.g != 0.0f || emission.b != 0.0f) {
    material->SetColor(ShaderProperty::EmissionColor, emission);
  }
  return material;
}

std::shared_ptr<Material> Material::Unlit(std::string name, const Color& color) {
  auto material = std::make_shared<Material>(std::move(name), MaterialShader::Unlit);
  material->SetColor(ShaderProperty::BaseColor, color);
  return material;
}

Color Material::GetColor(ShaderPropertyId id, const Color& fallback) const {
  return properties_.FindColor(id).value_or(fallback);
}

float Material::GetFloat(ShaderPropertyId id, float fallback) const {
  return properties_.FindFloat(id).value_or(fallback);
}

}  // namespace engine
