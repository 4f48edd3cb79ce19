// Survival: Void damage and the final-collapse tie-break.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"

namespace game {
namespace {

// Absorbs rounding in the summed frame times. If a tick were 0.5 seconds, 0.499995 would already
// count as a full one.
constexpr float VoidQuantumEpsilon = 0.00001f;

// Prefers the physics body, then the elimination component's transform, and falls back to the
// origin when both are absent.
engine::Vec3 BodyPosition(const ParticipantRuntime& entry) {
  if (const engine::Rigidbody* body = entry.Body.Get()) return body->Position();
  if (const PlayerElimination* elimination = entry.Elimination.Get()) return elimination->GetTransform().Position();
  return engine::Vec3(0.0f);
}

bool CurrentlyExposed(const ParticipantRuntime& entry) {
  const ParticipantHealth* health = entry.Health.Get();
  return health && health->VoidExposed();
}

}  // namespace

// A set tieBreakRandom takes the place of the world's generator and receives the same bounds.
int LocalGameplayAuthority::DrawTieBreak(int maxExclusive) {
  if (tieBreakRandom) return tieBreakRandom(0, maxExclusive);
  return GetScene().GetWorld().GetRandom().Int(0, maxExclusive);
}

// The previous exposure feeds into the test as extra clearance, so a body resting on the border
// doesn't flip between states on tiny moves.
bool LocalGameplayAuthority::IsOutsideArena(const engine::Vec3& position, bool exposed) const {
  const float clearance = exposed ? GameRules::BoundaryHysteresis : 0.0f;
  if (const OrvelleCollapseController* arena = arena_.Get(); arena && arena->IsDynamic()) {
    return !arena->Contains(position, clearance);
  }
  return GameRules::IsOutside(position, exposed);
}

// One pass both charges the Void and ranks the survivors for the final tie-break. Each participant
// is ranked just before its own Void tick, so the damage of that tick doesn't lower its rank.
void LocalGameplayAuthority::TickSurvival(float deltaTime) {
  const OrvelleCollapseController* arena = arena_.Get();
  const bool tracking = arena && arena->FullyCollapsed();
  // A stored winner holds only for its own round and a fully collapsed arena; otherwise it is
  // dropped before ranking starts.
  if (!tracking || finalVoidRound_ != matchState_.CurrentRound()) finalVoidWinner_ = ParticipantId::Invalid();

  ParticipantId candidate = ParticipantId::Invalid();
  int ties = 0;
  float bestHealth = -1.0f;
  float bestImpact = FLT_MAX;
  // The loop walks a copy of the ids and looks up each entry afresh, because damage dealt on the
  // way can lead to changes in the registry.
  CopyRegisteredIds(survivalRoster_);
  for (ParticipantId id : survivalRoster_) {
    ParticipantRuntime* entry = FindEntry(id);
    if (!entry || !CanParticipantAct(*entry)) continue;
    if (tracking) {
      const float health = entry->Health ? entry->Health->CurrentHealth() : 0.0f;
      const float impact = entry->Impact ? entry->Impact->CurrentImpact() : 0.0f;
      // More health wins, and less impact decides between equal health: 40 health with 5 impact
      // beats 40 health with 10.
      if (health > bestHealth || (health == bestHealth && impact < bestImpact)) {
        candidate = id;
        ties = 1;
        bestHealth = health;
        bestImpact = impact;
      } else if (health == bestHealth && impact == bestImpact) {
        ++ties;
        // The n-th tied participant takes over with chance 1/n, which is fair without storing the
        // tied ids. With three tied, the third wins 1/3, and the first two share the remaining 2/3
        // equally.
        if (DrawTieBreak(ties) == 0) candidate = id;
      }
    }
    TickSurvivalOf(*entry, id, deltaTime);
  }
  // When nobody can act any more there is no candidate, and the winner from an earlier tick of
  // this round stays.
  if (tracking && candidate.IsValid()) {
    finalVoidWinner_ = candidate;
    finalVoidRound_ = matchState_.CurrentRound();
  }
}

void LocalGameplayAuthority::TickSurvivalOf(ParticipantRuntime& entry, ParticipantId id, float deltaTime) {
  ParticipantHealth* health = entry.Health.Get();
  if (!health) return;
  const bool exposed = IsOutsideArena(BodyPosition(entry), health->VoidExposed());
  health->SetState(health->Mode(), health->CurrentHealth(), exposed);
  if (!exposed) {
    // Coming back inside forfeits the uncharged part of a tick.
    entry.VoidTime = 0.0f;
    return;
  }
  // The Void holds a wizard at the platform's height instead of letting it fall.
  if (engine::Rigidbody* body = entry.Body.Get()) {
    const engine::Collider* collider = entry.Collider.Get();
    const float halfHeight = collider ? collider->Bounds().extents.y : 0.0f;
    // A collider with a half-height of 1 is held at y = 1.52 or above.
    const float hold = 0.5f + halfHeight + 0.02f;
    engine::Vec3 position = body->Position();
    if (position.y < hold) {
      position.y = hold;
      body->SetPosition(position);
    }
    engine::Vec3 velocity = body->LinearVelocity();
    if (velocity.y < 0.0f) {
      velocity.y = 0.0f;
      body->SetLinearVelocity(velocity);
    }
  }
  entry.VoidTime += deltaTime;
  if (entry.VoidTime + VoidQuantumEpsilon < GameRules::VoidTickSeconds) return;
  // Only whole ticks are charged, so long frames lose nothing. With a tick of 0.5 seconds, 1.2
  // seconds gives 2 ticks, charges 1.0 and carries over 0.2.
  const float quanta = std::floor((entry.VoidTime + VoidQuantumEpsilon) / GameRules::VoidTickSeconds);
  const float charged = quanta * GameRules::VoidTickSeconds;
  // The epsilon can complete a tick slightly early, which would leave a tiny negative remainder
  // without the clamp.
  entry.VoidTime = std::max(0.0f, entry.VoidTime - charged);
  // Comes last, after VoidTime is settled, since the damage may eliminate the participant and the
  // entry isn't read again.
  ApplyHealthDamage(ParticipantId::Invalid(), id, charged * GameRules::VoidDamagePerSecond, HealthDamageReason::Void, true);
}

void LocalGameplayAuthority::ReportOutside(ParticipantId id) {
  if (!HasSimulationAuthority()) return;
  ParticipantRuntime* entry = FindEntry(id);
  if (!entry || !CanParticipantAct(*entry)) return;
  if (rules_->OutsideMeansImmediateKO()) {
    SubmitElimination(EliminationRequest{id, entry->Elimination->GetTransform().Position()});
    return;
  }
  ParticipantHealth* health = entry->Health.Get();
  if (health && IsOutsideArena(BodyPosition(*entry), health->VoidExposed())) {
    // A report can only switch exposure on; TickSurvivalOf and RefreshRecovery are able to switch
    // it off.
    health->SetState(health->Mode(), health->CurrentHealth(), true);
  }
}

void LocalGameplayAuthority::RefreshRecovery(ParticipantId id) {
  if (!HasSimulationAuthority()) return;
  ParticipantRuntime* entry = FindEntry(id);
  if (!entry) return;
  ParticipantHealth* health = entry->Health.Get();
  // Outside survival mode this is false whatever the position, so a leftover flag and leftover
  // Void time are cleared.
  const bool exposed = rules_->Mode() == GameMode::OrvelleSurvival && IsOutsideArena(BodyPosition(*entry), CurrentlyExposed(*entry));
  if (health) health->SetState(health->Mode(), health->CurrentHealth(), exposed);
  if (!exposed) entry->VoidTime = 0.0f;
}

}  // namespace game
