/*
 * Looks values up with find, so a missing id yields nullopt and adds no entry; colours and floats
 * live apart, and one id may hold both.
 */
#include "engine/render/ShaderPropertySet.h"

namespace engine {

std::optional<Color> ShaderPropertySet::FindColor(ShaderPropertyId id) const {
  auto it = colors_.find(id);
  if (it == colors_.end()) return std::nullopt;
  return it->second;
}

std::optional<float> ShaderPropertySet::FindFloat(ShaderPropertyId id) const {
  auto it = floats_.find(id);
  if (it == floats_.end()) return std::nullopt;
  return it->second;
}

void ShaderPropertySet::Clear() {
  colors_.clear();
  floats_.clear();
}

}  // namespace engine
