/*
 * Looks up a per-renderer override and returns the caller's fallback when the block holds no value
 * for that id.
 */
#include "engine/render/MaterialPropertyBlock.h"

namespace engine {

Color MaterialPropertyBlock::GetColor(ShaderPropertyId id, const Color& fallback) const {
  return properties_.FindColor(id).value_or(fallback);
}

float MaterialPropertyBlock::GetFloat(ShaderPropertyId id, float fallback) const {
  return properties_.FindFloat(id).value_or(fallback);
}

}  // namespace engine
