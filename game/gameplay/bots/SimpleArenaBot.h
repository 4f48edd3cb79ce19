#pragma once
// A bot's brain. It decides the participant's moves and casts and submits them through the
// participant's own command source, exactly as a player's input would, so the authority applies
// the same rules to it. It never touches the body.
//
// Every frame it checks whether it may act (the round is Playing and it is still in it); when it
// may not, it stops once (one idle move) and stays silent. While it may, it decides every
// `decisionInterval` seconds: pick the nearest opponent, keep a comfortable distance while
// circling, stay off the arena edge and off pillars, cast secondaries when their situation
// arises and the primary at random intervals with a small aim error. All times are scaled game
// time, so a paused offline match (time scale 0) makes no decisions. With
// `repeatMoveEveryFrame` it submits its current move on every frame between decisions too, as a
// held stick does: an online owner predicts only on the moves it is given.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/gameplay/bots/BotSteering.h"

namespace game {

class IOnlineRoundDriver;
class IRoundParticipation;
class OrvelleCollapseController;
class ParticipantCommandSource;
class ParticipantHealth;
class PlayerElimination;
class RoundManager;
class RuntimeSpellState;
class SpellCaster;
class SpellLoadout;

class SimpleArenaBot : public engine::Component {
 public:
  static constexpr float NoDirection = 0.0001f;
  static constexpr float MeteorLeadSeconds = 0.35f;

  // Bindings: the offline driver (taken from the participant's PlayerElimination when unset on
  // waking) or, online, the round controller; `networkParticipant` is found when waking.
  engine::Ref<RoundManager> roundManager;
  engine::Ref<IOnlineRoundDriver> networkRoundManager;
  engine::Ref<IRoundParticipation> networkParticipant;

  // Tuning, set by the participant template. Waking restores the relations between them
  // (see Sanitize).
  float decisionInterval = 0.2f;
  float targetRefreshInterval = 0.75f;
  float minimumCastInterval = 1.4f;
  float maximumCastInterval = 2.5f;
  float tooCloseDistance = 3.0f;
  float preferredDistanceMinimum = 5.0f;
  float preferredDistanceMaximum = 8.0f;
  float minimumStrafeDuration = 1.2f;
  float maximumStrafeDuration = 2.5f;
  engine::Vec3 arenaCenter{0.0f};
  float safeArenaExtent = 9.0f;  // on a collapsing arena the current safe ground is used instead
  float edgeDangerDistance = 1.5f;
  float edgeAvoidanceStrength = 3.0f;
  float aimErrorDegrees = 5.0f;
  bool repeatMoveEveryFrame = false;

  void OnWake() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDisabled() override;

  void Configure(engine::Ref<RoundManager> manager);
  void Configure(engine::Ref<IOnlineRoundDriver> manager);

  // Keeps minimum ≤ maximum for every pair, the preferred band beyond "too close", the danger
  // band inside the safe square and every value finite and non-negative.
  void Sanitize();

  // What the bot may do now: the round is Playing (offline: the driver's state; online: the
  // controller's, and this participant takes part in the round) and it is not eliminated.
  bool MayAct() const;

  PlayerElimination* CurrentTarget() const { return currentTarget_.Get(); }
  float StrafeDirection() const { return strafeDirection_; }
  bool CommandsStopped() const { return commandsStopped_; }
  // The half-width used by the last edge push.
  float SafeExtentInUse() const { return safeExtentInUse_; }
  float NextDecisionTime() const { return nextDecisionTime_; }
  float NextCastTime() const { return nextCastTime_; }

  // The steering of one decision toward `targetPosition` (exposed for tests): the walking
  // direction plus the edge and pillar pushes, cut to length 1.
  engine::Vec3 Steer(const engine::Vec3& targetPosition);
  // The edge push at the bot's position for the current arena.
  engine::Vec3 CurrentEdgePush();
  // The pillar push at the bot's position for the current arena and circling vector.
  engine::Vec3 CurrentPillarPush(const engine::Vec3& circling);

 private:
  float Now() const;
  float Draw(float minimum, float maximum) const;
  void FindSiblings();
  void ChooseStrafeDirection(float now);
  void Stop();
  void Decide(float now);
  void SubmitIdle();
  void SubmitCurrentMove(const engine::Vec2& movement, const engine::Vec3& aim, bool aiming);
  PlayerElimination* FindNearestOpponent() const;
  PlayerElimination* FindNearestOnlineOpponent() const;
  OrvelleCollapseController* Arena() const;
  bool ArenaInUse(const OrvelleCollapseController* arena) const;
  void CastSecondaries(const engine::Vec3& t, float d);
  engine::Vec3 SecondaryAim(const RuntimeSpellState& spell, const engine::Vec3& t) const;
  bool RewindValid() const;
  void CastPrimary(const engine::Vec3& t, float now);
  BotSteering::Distances Distances() const;

  engine::Ref<ParticipantCommandSource> commandSource_;
  engine::Ref<PlayerElimination> playerElimination_;
  engine::Ref<SpellLoadout> spellLoadout_;
  engine::Ref<SpellCaster> spellCaster_;
  engine::Ref<ParticipantHealth> participantHealth_;
  engine::Ref<PlayerElimination> currentTarget_;
  float nextDecisionTime_ = 0.0f;
  float nextTargetRefreshTime_ = 0.0f;
  float nextCastTime_ = 0.0f;
  float nextStrafeChangeTime_ = 0.0f;
  float strafeDirection_ = 1.0f;
  bool commandsStopped_ = false;
  bool hasCurrentMove_ = false;
  engine::Vec2 currentMove_{0.0f};
  engine::Vec3 currentAim_{engine::Forward};
  bool currentAiming_ = false;
  float safeExtentInUse_ = 9.0f;
  std::vector<engine::Vec2> pillars_;  // reused by the pillar push
};

}  // namespace game
