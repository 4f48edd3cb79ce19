#pragma once
// The whole movement rule of a participant as pure functions over plain records, so that the
// simulating side and the owner's local prediction reach the same result from the same input.
// PlayerMovement gathers the body's velocity and facing, calls Step once per physics step and
// writes back what the outcome says; nothing here needs a scene. The ground query is handed in
// and asked only when the step needs it (never while steering is locked).
#include <memory>
#include <type_traits>

#include "engine/core/Math.h"

namespace game {

struct PlayerMovementSimulation {
  static constexpr float DirectionEpsilon = 0.0001f;
  // A walking input shorter than 0.15 does not turn the body.
  static constexpr float MovementFacingSqrEpsilon = 0.0225f;
  static constexpr float MaximumAttractionSpeed = 8.0f;
  static constexpr float AttractionReleaseAcceleration = 18.0f;
  static constexpr float MaximumPendingAttraction = 30.0f;
  static constexpr float MaximumPlanarSpeed = 14.0f;

  // The participant's per-body tuning (negative speeds count as 0).
  struct Tuning {
    float movementSpeed = 6.0f;
    float movementRotationSpeed = 540.0f;
    float aimRotationSpeed = 720.0f;
  };

  // The stored move command, reused by every step until the next move replaces it.
  struct Command {
    engine::Vec2 moveInput{0.0f};                   // sanitised; x is world x, y is world z
    engine::Vec3 aimDirection{0.0f, 0.0f, 1.0f};   // unit, in the ground plane
    bool isAiming = false;
  };

  // What a step reads and leaves behind. Velocity and facing are the body's, gathered before
  // the step; the rest is the movement's own and carries from step to step.
  struct State {
    engine::Vec3 velocity{0.0f};
    engine::Quat facing = engine::IdentityRotation();
    engine::Vec3 pendingAttraction{0.0f};   // gathered since the last step, consumed by it
    engine::Vec3 attractionVelocity{0.0f};  // what the pull currently adds to the walk
    bool movementEnabled = true;
    float controlResumeTime = 0.0f;  // game time before which steering is locked
    bool kinematic = false;          // a kinematic body is never moved
    bool grounded = false;           // the last step found ground (or the Void holding it)
  };

  enum class Outcome {
    Inert,     // kinematic: nothing is written
    Locked,    // disabled or knockback lock: the velocity is left to physics, the facing kept
    Airborne,  // no ground: the velocity is left to physics; only aiming turns the body
    Steered,   // the planar velocity and the facing are written
  };

  struct StepResult {
    State state;
    Outcome outcome = Outcome::Inert;
    bool turned = false;  // the body is to take state.facing (steered, or aiming in the air)
    // Whether the body is to take state.velocity, and a zero spin.
    bool WritesVelocity() const { return outcome == Outcome::Steered; }
    bool StopsSpin() const { return outcome != Outcome::Inert; }
  };

  // True when the participant stands on ground, or is held in the Void (it keeps control there).
  // Borrows the callable it is made from for the one call it is handed to: nothing is copied or
  // allocated, so the probe costs nothing until asked. An empty query finds no ground.
  class GroundQuery {
   public:
    GroundQuery() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, GroundQuery> &&
                                                std::is_object_v<std::remove_reference_t<F>> &&
                                                std::is_invocable_r_v<bool, std::remove_reference_t<F>&>>>
    GroundQuery(F&& probe)
        : probe_(const_cast<void*>(static_cast<const void*>(std::addressof(probe)))),
          ask_([](void* p) -> bool { return (*static_cast<std::remove_reference_t<F>*>(p))(); }) {}

    explicit operator bool() const { return ask_ != nullptr; }
    bool operator()() const { return ask_(probe_); }

   private:
    void* probe_ = nullptr;
    bool (*ask_)(void*) = nullptr;
  };

  // One physics step of length `deltaTime` at game time `now`.
  static StepResult Step(const State& state, const Command& command, const Tuning& tuning, float now,
                         float deltaTime, GroundQuery ground);

  // ---- Command intake -------------------------------------------------------------------------
  // The input to store: sanitised while movement is enabled, else (0, 0).
  static engine::Vec2 StoredMoveInput(const engine::Vec2& input, bool movementEnabled);
  // The aim to store: the planar part normalised, or `previous` when it is shorter than 0.01 or
  // not finite.
  static engine::Vec3 StoredAim(const engine::Vec3& previous, const engine::Vec3& direction);
  // A lock of `duration` from `now`: a shorter lock never shortens a longer one; durations ≤ 0
  // change nothing.
  static float ExtendedLock(float resumeTime, float now, float duration);
  // The gathered pull after adding `acceleration` flattened, capped at length 30; unchanged
  // when x or z is not finite.
  static engine::Vec3 GatheredAttraction(const engine::Vec3& pending, const engine::Vec3& acceleration);

  // ---- Pieces of the step (prediction runs these on their own) --------------------------------
  // (0, 0) when a component is not finite; unit length when longer than 1; else unchanged.
  static engine::Vec2 SanitizeInput(const engine::Vec2& input);
  static engine::Vec3 CalculatePlanarVelocity(const engine::Vec2& input, float speed);
  static engine::Vec3 IntegratePosition(const engine::Vec3& position, const engine::Vec2& input, float speed,
                                        float deltaTime);
  // Turns toward the aim (when aiming) or the walking direction by at most speed·dt degrees,
  // landing exactly on the target when within reach.
  static engine::Quat IntegrateFacing(const engine::Quat& rotation, const engine::Vec2& movement,
                                      const engine::Vec3& aimDirection, bool isAiming, float movementRotationSpeed,
                                      float aimRotationSpeed, float deltaTime);
  // The attraction velocity after one steered step: built up by the gathered pull `attraction`
  // (up to 8), else fading toward zero at 18 per second squared.
  static engine::Vec3 AdvanceAttraction(const engine::Vec3& attractionVelocity, const engine::Vec3& attraction,
                                        float deltaTime);
  // The walk plus the pull's planar part, capped at 14; y is 0.
  static engine::Vec3 SteeredPlanarVelocity(const engine::Vec2& input, float speed,
                                            const engine::Vec3& attractionVelocity);
  static bool IsFinite(float value) { return engine::IsFinite(value); }
};

}  // namespace game
