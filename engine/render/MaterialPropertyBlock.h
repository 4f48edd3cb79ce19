#pragma once
// Per-renderer overrides of material properties. A renderer keeps a copy of the block it was
// given (Renderer::SetPropertyBlock); values present here win over the material's.
#include <optional>
#include <string_view>

#include "engine/render/Color.h"
#include "engine/render/ShaderPropertySet.h"

namespace engine {

class MaterialPropertyBlock {
 public:
  void SetColor(ShaderPropertyId id, const Color& value) { properties_.SetColor(id, value); }
  void SetColor(std::string_view name, const Color& value) { SetColor(PropertyToId(name), value); }
  void SetFloat(ShaderPropertyId id, float value) { properties_.SetFloat(id, value); }
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }
  // The value set here, or the fallback.
  Color GetColor(ShaderPropertyId id, const Color& fallback = Color::Black()) const;
  float GetFloat(ShaderPropertyId id, float fallback = 0.0f) const;
  bool HasProperty(ShaderPropertyId id) const { return properties_.Has(id); }
  bool IsEmpty() const { return properties_.Empty(); }
  void Clear() { properties_.Clear(); }

  const ShaderPropertySet& Properties() const { return properties_; }

 private:
  ShaderPropertySet properties_;
};

}  // namespace engine
