#pragma once
// Carries out the movement kind (Blink). This file holds what the caster relies on: the kind
// test, the scene fields and the last blink's end points that the network presentation reads.
// The blink itself (destination clamp, body sweep, end-point test, Void refresh) lives in
// MovementSpellExecutorBlink.cpp. A refused blink moves nothing; the cast is then rejected as
// ExecutionFailed with no cooldown started.
//
// Safe ground comes from the gameplay authority (ISpellAuthority): the collapsing arena's blink
// extent and containment while one is in use, else the fallback square set here, and on the
// fixed platform in OrvelleSurvival the recovery rule for a blink that starts in the Void.
#include <array>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/RayHit.h"
#include "game/spells/ISpellExecutor.h"

namespace engine {
class Collider;
class Entity;
class Rigidbody;
}  // namespace engine

namespace game {

class ISpellAuthority;

class MovementSpellExecutor : public engine::Component, public ISpellExecutor {
 public:
  static constexpr std::int32_t MaximumOverlapResults = 16;

  // Set when the scene is built: the fallback square and what blocks a blink.
  engine::Vec3 arenaCenter{0.0f};
  float safeArenaExtent = 9.0f;
  std::uint32_t collisionLayers = engine::AllLayers;

  // Scene set-up; the extent is at least 0.1.
  void Configure(const engine::Vec3& configuredArenaCenter, float configuredSafeArenaExtent);

  // Takes the participant's body and collider and the scene's authority (for safe ground);
  // each is looked up again before use while missing.
  void OnWake() override;

  // The point `distance` along the flattened direction, clamped to the square of half-width
  // `extent` around the centre, at the origin's height; the origin itself for a direction too
  // short to be on the ground. Negative distances and extents count as 0.
  static engine::Vec3 CalculateDestination(const engine::Vec3& origin, const engine::Vec3& direction, float distance,
                                           const engine::Vec3& configuredArenaCenter, float configuredSafeArenaExtent);
  // On the fixed platform with health: any blink from safe ground is fine; one from the Void
  // must stay within range, point forward and land back inside (with the hysteresis).
  static bool IsRecoveryDestinationInRange(const engine::Vec3& origin, const engine::Vec3& destination,
                                           const engine::Vec3& aim, float range);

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

  // The wizard's shape for the sweep and the end-point test: a vertical capsule through the
  // centre of the collider's bounds.
  struct BodyCapsule {
    engine::Vec3 point1{0.0f};
    engine::Vec3 point2{0.0f};
    float radius = 0.0f;
    float bottom = 0.0f;  // the bounds' lowest point
  };

  void FindReferences();
  // The authority that answers where safe ground is: the cast's, else the scene's.
  ISpellAuthority* Ground(const SpellCastContext& context);
  float CurrentSafeExtent(const ISpellAuthority* ground) const;
  bool IsCurrentDestinationValid(const ISpellAuthority* ground, const engine::Vec3& origin,
                                 const engine::Vec3& destination, const engine::Vec3& aim, float range) const;
  BodyCapsule Capsule() const;
  // Sweeps the body toward `requested` and stops 0.05 short of what it meets (ground and low
  // ledges aside); false when that leaves less than 0.05 to go, `resolved` then the start.
  bool TryResolveCollisionSafeDestination(const engine::Vec3& requested, const engine::Entity* casterRoot,
                                          engine::Vec3& resolved);
  // Nothing but ground and low ledges where the body would stand.
  bool IsDestinationClear(const engine::Vec3& destination, const engine::Entity* casterRoot);

  engine::Ref<engine::Rigidbody> body_;
  engine::Ref<engine::Collider> bodyCollider_;
  engine::Ref<ISpellAuthority> ground_;
  std::array<engine::Collider*, MaximumOverlapResults> overlapResults_{};
  std::array<engine::RayHit, MaximumOverlapResults> castResults_{};

  engine::Vec3 lastBlinkOrigin_{0.0f};
  engine::Vec3 lastBlinkDestination_{0.0f};
  bool hasLastBlink_ = false;
};

}  // namespace game
