#pragma once
// Carries out the movement kind (Blink). This file holds what the caster relies on: the kind
// test, the scene fields and the last blink's end points that the network presentation reads.
// The blink itself (destination clamp, body sweep, end-point test, Void refresh) lives in
// MovementSpellExecutorBlink.cpp, built with the blink; until it is, a blink is refused and the
// cast is rejected as ExecutionFailed with no cooldown started.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/RaycastHit.h"
#include "game/spells/ISpellExecutor.h"

namespace game {

class MovementSpellExecutor : public engine::Component, public ISpellExecutor {
 public:
  static constexpr std::int32_t MaximumOverlapResults = 16;

  // Set when the scene is built: the fallback square and what blocks a blink.
  engine::Vec3 arenaCenter{0.0f};
  float safeArenaExtent = 9.0f;
  std::uint32_t collisionLayers = engine::AllLayers;

  // Scene set-up; the extent is at least 0.1.
  void Configure(const engine::Vec3& configuredArenaCenter, float configuredSafeArenaExtent);

  bool Supports(const RuntimeSpellState* spell) const override;
  bool TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) override;
  bool TryGetPreviewDestination(const RuntimeSpellState& spell, const SpellCastContext& context,
                                engine::Vec3& destination) override;

  const engine::Vec3& LastBlinkOrigin() const { return lastBlinkOrigin_; }
  const engine::Vec3& LastBlinkDestination() const { return lastBlinkDestination_; }
  bool HasLastBlink() const { return hasLastBlink_; }

 protected:
  // Records a completed blink for the presentation.
  void RememberBlink(const engine::Vec3& origin, const engine::Vec3& destination);

 private:
  // The blink routine (MovementSpellExecutorBlink.cpp).
  bool TryBlink(const RuntimeSpellState& spell, const SpellCastContext& context);
  bool TryPreviewBlink(const RuntimeSpellState& spell, const SpellCastContext& context, engine::Vec3& destination);

  engine::Vec3 lastBlinkOrigin_{0.0f};
  engine::Vec3 lastBlinkDestination_{0.0f};
  bool hasLastBlink_ = false;
};

}  // namespace game
