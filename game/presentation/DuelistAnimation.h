#pragma once
// Picks the wizard's animation state every frame and feeds the model's animator ("State",
// "Speed", "CastPose"). Lives on the participant's visual object and runs after every other
// component's frame (order 200), so it reads this frame's gameplay state.
//
// The state is the first that applies: eliminated, victory, a running timed action (a cast
// pose, hit, knockback, blink, shield, shock or rewind started by the feedback hub, timed in
// game time), Void exposure, an active shield, moving (smoothed planar velocity² > 0.06), idle.
// Without an animator (or with a refused controller) the state is still kept, for the visual's
// procedural motion.
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/gameplay/match/IDuelistVictory.h"
#include "game/presentation/DuelistState.h"
#include "game/spells/SpellEnums.h"

namespace game {

class ParticipantHealth;
class ParticipantIdentity;
class ParticipantSpellState;
class PlayerElimination;

class DuelistAnimation : public engine::Component, public IDuelistVictory {
 public:
  static constexpr int Order = 200;
  static constexpr float CastActionDuration = 0.26f;
  static constexpr float RewindActionDuration = 0.45f;
  static constexpr float KnockbackDuration = 0.32f;
  static constexpr float HitDuration = 0.16f;
  static constexpr float MoveThresholdSquared = 0.06f;
  static constexpr const char* ControllerName = "DuelistAnimation";

  // The animator's ids of "State", "Speed" and "CastPose".
  static const std::uint32_t StateId;
  static const std::uint32_t SpeedId;
  static const std::uint32_t CastPoseId;

  engine::Ref<engine::Animator> animator;
  engine::Ref<PlayerElimination> elimination;
  engine::Ref<ParticipantHealth> health;
  engine::Ref<ParticipantSpellState> spells;
  engine::Ref<ParticipantIdentity> identity;

  int ExecutionOrder() const override { return Order; }
  void OnWake() override;
  void OnEnabled() override;
  void OnFrame() override;

  void PlayCast(SpellId spell);
  void PlayHit(bool strong);
  void PlayVictory() override { victory_ = true; }
  void CancelCast();
  void ResetForRound();

  bool HasAnimator() const;
  bool IsRewinding() const;
  DuelistState State() const { return state_; }
  const engine::Vec3& Velocity() const { return velocity_; }
  bool Victory() const { return victory_; }

 private:
  float GameNow() const;
  void FindParticipant();
  void BindModel();
  void StartAction(DuelistState action, float duration);
  DuelistState PickState() const;

  engine::Vec3 previousPosition_{0.0f};
  float actionUntil_ = 0.0f;
  DuelistState action_ = DuelistState::Idle;
  bool hasAction_ = false;
  bool victory_ = false;
  DuelistState state_ = DuelistState::Idle;
  engine::Vec3 velocity_{0.0f};
};

}  // namespace game
