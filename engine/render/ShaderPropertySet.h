#pragma once
// Named colour and float values, keyed by shader property id: the storage of materials and
// property blocks. A name and its id address the same value.
#include <map>
#include <optional>
#include <string_view>

#include "engine/render/Color.h"
#include "engine/render/ShaderProperty.h"

namespace engine {

class ShaderPropertySet {
 public:
  void SetColor(ShaderPropertyId id, const Color& value) { colors_[id] = value; }
  void SetFloat(ShaderPropertyId id, float value) { floats_[id] = value; }
  std::optional<Color> FindColor(ShaderPropertyId id) const;
  std::optional<float> FindFloat(ShaderPropertyId id) const;
  bool Has(ShaderPropertyId id) const { return colors_.count(id) > 0 || floats_.count(id) > 0; }
  bool Empty() const { return colors_.empty() && floats_.empty(); }
  void Clear();

 private:
  std::map<ShaderPropertyId, Color> colors_;
  std::map<ShaderPropertyId, float> floats_;
};

}  // namespace engine
