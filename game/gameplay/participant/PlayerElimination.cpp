/*
 * Takes a participant through play, elimination and respawn. During play, each frame compares its
 * height with the fall limit and reports a fall to a simulating authority; the flag is raised only
 * in ApplyAuthoritativeElimination, so reports can repeat until that runs. Afterwards the physics
 * step holds the fallen body at a fixed depth. RespawnAt stops and moves the body, then clears the
 * flag and pauses the fall check briefly.
 */
#include "game/gameplay/participant/PlayerElimination.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/ISimulatingAuthority.h"
#include "game/spells/SpellCaster.h"

namespace game {
namespace {
float RealNow(const engine::Component& c) { return c.GetScene().GetWorld().GetTime().UnscaledTime(); }
}  // namespace

void PlayerElimination::OnWake() {
  if (!playerMovement) playerMovement = Find<PlayerMovement>();
  if (!spellCaster) spellCaster = Find<SpellCaster>();
  if (!playerRigidbody) playerRigidbody = Find<engine::Rigidbody>();
  if (!commandSource) commandSource = Find<ParticipantCommandSource>();
  FindDuelistVisual();
  // Registration comes last, so the manager receives a participant whose references have already
  // been looked up.
  if (IRoundManagerLink* manager = roundManager.Get()) manager->RegisterParticipant(*this);
}

void PlayerElimination::FindDuelistVisual() {
  if (duelistVisual) return;
  for (engine::Transform* child : GetTransform().Children()) {
    if (auto* visual = child->Owner().FindInChildren<IDuelistVisual>(true)) {
      duelistVisual = engine::RefTo(visual);
      return;
    }
  }
}

void PlayerElimination::OnFrame() {
  if (isEliminated_ || RealNow(*this) < eliminationDetectionEnabledAt_) return;
  if (GetTransform().Position().y < fallbackEliminationY) DetectOutsideArena();
}

void PlayerElimination::OnPhysicsStep() {
  if (!isEliminated_) return;
  engine::Rigidbody* body = playerRigidbody.Get();
  if (!body || body->isKinematic) return;
  // With the defaults this is -10 - 30 = -40: a body at -35 keeps falling, one at -41 is put back
  // to -40 and stopped.
  const float restY = fallbackEliminationY - FallenRestDepth;
  engine::Vec3 position = body->Position();
  if (position.y > restY) return;
  position.y = restY;
  body->SetPosition(position);
  body->SetLinearVelocity(engine::Vec3(0.0f));
  body->SetAngularVelocity(engine::Vec3(0.0f));
}

void PlayerElimination::SetActionsEnabled(bool isEnabled) {
  if (auto* movement = playerMovement.Get()) movement->SetMovementEnabled(isEnabled);
  if (auto* caster = spellCaster.Get()) caster->SetCastingEnabled(isEnabled);
}

void PlayerElimination::ApplyAuthoritativeElimination() {
  // A repeated call ends here, so the log line and the cue come once per elimination.
  if (isEliminated_) return;
  isEliminated_ = true;
  SetActionsEnabled(false);
  engine::Log::Info(engine::EscapeLogText(Owner().Name()) + " eliminated", &Owner());
  CombatFeedback::Elimination(&Owner(), GetTransform().Position());
}

void PlayerElimination::ResetElimination() {
  isEliminated_ = false;
  // Counted in unscaled time: a reset at 12.0 keeps the fall check off until 12.5.
  eliminationDetectionEnabledAt_ = RealNow(*this) + RespawnEliminationGuardDuration;
  FindDuelistVisual();
  if (auto* visual = duelistVisual.Get()) visual->ResetForRound();
  SetActionsEnabled(true);
}

void PlayerElimination::RespawnAt(const engine::Vec3& position, const engine::Quat& rotation) {
  if (auto* body = playerRigidbody.Get()) {
    // Without this the speed of the fall would carry on at the new position.
    body->SetLinearVelocity(engine::Vec3(0.0f));
    body->SetAngularVelocity(engine::Vec3(0.0f));
  }
  GetTransform().SetPositionAndRotation(position, rotation);
  if (auto* caster = spellCaster.Get()) caster->ResetCooldowns();
  // Last, so that movement and casting come back on only after the move and the cooldown reset.
  ResetElimination();
}

void PlayerElimination::DetectOutsideArena() {
  if (!commandSource) commandSource = Find<ParticipantCommandSource>();
  ParticipantCommandSource* source = commandSource.Get();
  if (!source) return;
  // Only the simulating authority decides; an online client's forwarder is not asked.
  if (auto* authority = dynamic_cast<ISimulatingAuthority*>(source->Authority())) {
    authority->ReportOutside(source->GetParticipantId());
  }
}

void PlayerElimination::Eliminate() {
  if (isEliminated_) return;
  if (!commandSource) commandSource = Find<ParticipantCommandSource>();
  // The command source takes precedence. The round manager is asked only when there is no source,
  // not when the source's request is refused.
  if (auto* source = commandSource.Get()) {
    source->SubmitElimination(GetTransform().Position());
  } else if (IRoundManagerLink* manager = roundManager.Get()) {
    manager->RequestElimination(*this);
  }
}

}  // namespace game
