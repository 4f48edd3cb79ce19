#pragma once
// The colours of the plain match view. Identity colours are one per seat (id mod 4) and stay
// apart under the warm light: sky blue, crimson, amber, violet; white for an invalid id.
#include <cstdint>

#include "engine/render/Color.h"
#include "game/spells/SpellEnums.h"

namespace game {

struct PlainPalette {
  static constexpr engine::Color Void{0.025f, 0.024f, 0.06f, 1.0f};
  // Warm sandstone; the void theme's stone tint multiplies it.
  static constexpr engine::Color Ground{0.88f, 0.66f, 0.44f, 1.0f};
  static constexpr engine::Color Pillar{0.38f, 0.34f, 0.38f, 1.0f};
  static constexpr engine::Color RegionSeam{0.22f, 0.16f, 0.13f, 0.55f};
  static constexpr engine::Color Sun{1.0f, 0.9f, 0.76f, 1.0f};
  static constexpr engine::Color AmbientSky{0.36f, 0.34f, 0.42f, 1.0f};
  static constexpr engine::Color AmbientGround{0.16f, 0.12f, 0.11f, 1.0f};

  static engine::Color Accent(std::int32_t participantId);
  // A projectile's core: the spell's own hue.
  static engine::Color Spell(SpellId spell);
  // `c` moved toward `target` by t (0..1); alpha from `c`.
  static engine::Color Mix(const engine::Color& c, const engine::Color& target, float t);
  static engine::Color Scale(const engine::Color& c, float factor);
};

}  // namespace game
