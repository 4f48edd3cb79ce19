#pragma once
// A material: a shader and its property values. Materials are shared assets (several
// renderers may use one, through std::shared_ptr); per-renderer changes go into a
// MaterialPropertyBlock instead.
//
// Shaders:
//   Lit   — the surface shader of meshes: "_BaseColor" (else "_Color", else white) lit by the
//           scene's sun and ambient, plus "_EmissionColor"; "_Warning" (0..1) blends in a
//           pulsing "_WarningColor" glow. Alpha below 1 draws transparent.
//   Unlit — the colour as it is; lines use it with their vertex colours.
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Color.h"
#include "engine/render/ShaderPropertySet.h"

namespace engine {

enum class MaterialShader { Lit, Unlit };

class Material {
 public:
  explicit Material(std::string name = "Material", MaterialShader shader = MaterialShader::Lit);

  // A lit material with "_BaseColor" and, when not black, "_EmissionColor".
  static std::shared_ptr<Material> Lit(std::string name, const Color& baseColor,
                                       const Color& emission = Color::Black());
  // An unlit material with "_BaseColor" (lines, effects).
  static std::shared_ptr<Material> Unlit(std::string name, const Color& color = Color::White());

  const std::string& Name() const { return name_; }
  MaterialShader Shader() const { return shader_; }
  void SetShader(MaterialShader shader) { shader_ = shader; }

  bool HasProperty(ShaderPropertyId id) const { return properties_.Has(id); }
  bool HasProperty(std::string_view name) const { return HasProperty(PropertyToId(name)); }
  // The stored value, or the fallback when the material has none.
  Color GetColor(ShaderPropertyId id, const Color& fallback = Color::Black()) const;
  Color GetColor(std::string_view name, const Color& fallback = Color::Black()) const {
    return GetColor(PropertyToId(name), fallback);
  }
  float GetFloat(ShaderPropertyId id, float fallback = 0.0f) const;
  float GetFloat(std::string_view name, float fallback = 0.0f) const { return GetFloat(PropertyToId(name), fallback); }
  void SetColor(ShaderPropertyId id, const Color& value) { properties_.SetColor(id, value); }
  void SetColor(std::string_view name, const Color& value) { SetColor(PropertyToId(name), value); }
  void SetFloat(ShaderPropertyId id, float value) { properties_.SetFloat(id, value); }
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }

  const ShaderPropertySet& Properties() const { return properties_; }

 private:
  std::string name_;
  MaterialShader shader_;
  ShaderPropertySet properties_;
};

}  // namespace engine
