/*
 * Merges a material and an optional property block into plain values for drawing. Most values are
 * looked up one id at a time, block before material, while the base colour tries both of its names
 * in one set before moving to the next.
 */
#include "engine/render/SurfaceParameters.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/render/MaterialPropertyBlock.h"

namespace engine {
namespace {

std::optional<Color> FindColor(const Material* material, const MaterialPropertyBlock* block, ShaderPropertyId id) {
  if (block) {
    if (auto c = block->Properties().FindColor(id)) return c;
  }
  if (material) return material->Properties().FindColor(id);
  return std::nullopt;
}

std::optional<float> FindFloat(const Material* material, const MaterialPropertyBlock* block, ShaderPropertyId id) {
  if (block) {
    if (auto f = block->Properties().FindFloat(id)) return f;
  }
  if (material) return material->Properties().FindFloat(id);
  return std::nullopt;
}

// Searching a whole set at once lets a block that holds only "_Color" win over a material's
// "_BaseColor"; a lookup per id would give the material's.
std::optional<Color> BaseColorOf(const ShaderPropertySet& set) {
  if (auto c = set.FindColor(ShaderProperty::BaseColor)) return c;
  return set.FindColor(ShaderProperty::Color);
}

}  // namespace

SurfaceParameters SurfaceParameters::Resolve(const Material* material, const MaterialPropertyBlock* block) {
  SurfaceParameters s;
  if (material) s.shader = material->Shader();
  std::optional<Color> base;
  if (block) base = BaseColorOf(block->Properties());
  if (!base && material) base = BaseColorOf(material->Properties());
  s.baseColor = base.value_or(Color::White());
  s.emission = FindColor(material, block, ShaderProperty::EmissionColor).value_or(Color::Black());
  const float warning = FindFloat(material, block, ShaderProperty::Warning).value_or(0.0f);
  // std::clamp would let NaN through, hence the finite test: 1.7 becomes 1, while NaN and infinity
  // become 0.
  s.warning = std::isfinite(warning) ? std::clamp(warning, 0.0f, 1.0f) : 0.0f;
  s.warningColor = FindColor(material, block, ShaderProperty::WarningColor).value_or(Color::Black());
  return s;
}

}  // namespace engine
