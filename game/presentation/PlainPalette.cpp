/*
 * Supplies the seat and spell colours, and the two colour operations from which the plain views
 * derive their shades.
 */
#include "game/presentation/PlainPalette.h"

#include <algorithm>
#include <array>

namespace game {

engine::Color PlainPalette::Accent(std::int32_t participantId) {
  static constexpr std::array<engine::Color, 4> Accents{{
      {0.32f, 0.78f, 1.0f, 1.0f},
      {0.92f, 0.28f, 0.32f, 1.0f},
      {0.96f, 0.68f, 0.18f, 1.0f},
      {0.68f, 0.38f, 0.95f, 1.0f},
  }};
  // Negative ids must leave here, because their remainder can be negative too and would be a bad
  // index. Id 5 takes index 1, the crimson.
  if (participantId < 0) return engine::Color::White();
  return Accents[static_cast<std::size_t>(participantId % 4)];
}

engine::Color PlainPalette::Spell(SpellId spell) {
  switch (spell) {
    case SpellId::FireOrb: return {1.0f, 0.55f, 0.16f, 1.0f};
    case SpellId::RicochetOrb: return {0.45f, 1.0f, 0.75f, 1.0f};
    case SpellId::RiftSwap: return {0.78f, 0.5f, 1.0f, 1.0f};
    case SpellId::Splitter: return {1.0f, 0.9f, 0.35f, 1.0f};
    default: return {1.0f, 0.95f, 0.85f, 1.0f};
  }
}

engine::Color PlainPalette::Mix(const engine::Color& c, const engine::Color& target, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {c.r + (target.r - c.r) * t, c.g + (target.g - c.g) * t, c.b + (target.b - c.b) * t, c.a};
}

engine::Color PlainPalette::Scale(const engine::Color& c, float factor) {
  // The channels are not clamped, so a factor above 1 can push them past 1.
  return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

}  // namespace game
