/*
 * Gates casts and previews on the kind test before handing them to the blink routine, sets up the
 * fallback square, and records the end points of a blink. Supports runs first in both entry
 * points, so the routine is not entered for another kind of definition.
 */
#include "game/spells/MovementSpellExecutor.h"

#include <algorithm>
#include <cmath>

#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/RuntimeSpellState.h"

namespace game {

void MovementSpellExecutor::Configure(const engine::Vec3& configuredArenaCenter, float configuredSafeArenaExtent) {
  arenaCenter = configuredArenaCenter;
  // A NaN extent becomes 0.1, the same value that zero and negative extents end at; 9 stays 9.
  safeArenaExtent = std::isnan(configuredSafeArenaExtent) ? 0.1f : std::max(0.1f, configuredSafeArenaExtent);
}

bool MovementSpellExecutor::Supports(const RuntimeSpellState* spell) const {
  return spell && spell->Definition() && spell->Definition()->As<MovementSpellDefinition>();
}

bool MovementSpellExecutor::TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) {
  return Supports(&spell) && TryBlink(spell, context);
}

bool MovementSpellExecutor::TryGetPreviewDestination(const RuntimeSpellState& spell, const SpellCastContext& context,
                                                     engine::Vec3& destination) {
  // Cleared before the kind test, so an unsupported spell leaves zero rather than the caller's old
  // value.
  destination = engine::Vec3(0.0f);
  return Supports(&spell) && TryPreviewBlink(spell, context, destination);
}

void MovementSpellExecutor::RememberBlink(const engine::Vec3& origin, const engine::Vec3& destination) {
  lastBlinkOrigin_ = origin;
  lastBlinkDestination_ = destination;
  // Both points start as zero, so this flag is what tells "no blink yet" from a blink at the world
  // origin.
  hasLastBlink_ = true;
}

}  // namespace game
