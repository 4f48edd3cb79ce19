#pragma once
// Shader property ids: a stable hash of the property name, so that game code can keep ids in
// constants ("_BaseColor" → BaseColor) without any registry. Materials and property blocks
// accept either the id or the name.
#include <cstdint>
#include <string_view>

namespace engine {

using ShaderPropertyId = std::uint32_t;

// FNV-1a of the name's bytes.
constexpr ShaderPropertyId PropertyToId(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// The properties the built-in shaders read.
namespace ShaderProperty {
inline constexpr ShaderPropertyId BaseColor = PropertyToId("_BaseColor");
inline constexpr ShaderPropertyId Color = PropertyToId("_Color");
inline constexpr ShaderPropertyId EmissionColor = PropertyToId("_EmissionColor");
inline constexpr ShaderPropertyId Warning = PropertyToId("_Warning");
inline constexpr ShaderPropertyId WarningColor = PropertyToId("_WarningColor");
}  // namespace ShaderProperty

}  // namespace engine
