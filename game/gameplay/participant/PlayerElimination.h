#pragma once
// The participant's handle: the eliminated flag, the fall check, respawn and the switch of all
// its actions. The element type of the participant lists of the round drivers and the authority.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/spells/IEliminationStatus.h"

namespace engine {
class Rigidbody;
}

namespace game {

class PlayerMovement;
class SpellCaster;
class ParticipantCommandSource;
class IRoundManagerLink;
class IDuelistVisual;

// What a participant needs of the offline round driver (implemented by RoundManager).
class IRoundManagerLink {
 public:
  virtual ~IRoundManagerLink() = default;
  virtual void RegisterParticipant(class PlayerElimination& participant) = 0;
  virtual void RequestElimination(class PlayerElimination& participant) = 0;
};

// What a participant needs of its wizard visual (implemented by the presentation).
class IDuelistVisual {
 public:
  virtual ~IDuelistVisual() = default;
  virtual void ResetForRound() = 0;
};

class PlayerElimination : public engine::Component, public IEliminationStatus {
 public:
  static constexpr float RespawnEliminationGuardDuration = 0.5f;
  // How far below the fall check an eliminated body comes to rest: it would otherwise fall until
  // the round ends, out of every range a pose is sent in.
  static constexpr float FallenRestDepth = 30.0f;

  engine::Ref<IRoundManagerLink> roundManager;
  float fallbackEliminationY = -10.0f;
  engine::Ref<PlayerMovement> playerMovement;
  engine::Ref<SpellCaster> spellCaster;
  engine::Ref<IDuelistVisual> duelistVisual;
  engine::Ref<engine::Rigidbody> playerRigidbody;
  engine::Ref<ParticipantCommandSource> commandSource;

  void OnWake() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

  void Configure(engine::Ref<IRoundManagerLink> manager) { roundManager = manager; }
  IRoundManagerLink* Manager() const { return roundManager.Get(); }
  bool IsEliminated() const override { return isEliminated_; }
  float EliminationDetectionEnabledAt() const { return eliminationDetectionEnabledAt_; }

  void SetActionsEnabled(bool isEnabled);
  void ApplyAuthoritativeElimination();
  void ResetElimination();
  void RespawnAt(const engine::Vec3& position, const engine::Quat& rotation);
  void DetectOutsideArena();
  void Eliminate();

 private:
  void FindDuelistVisual();
  bool isEliminated_ = false;
  float eliminationDetectionEnabledAt_ = 0.0f;
};

}  // namespace game
