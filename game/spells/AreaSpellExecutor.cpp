/*
 * Turns one area cast into a sphere query around the caster and one hit request per eligible
 * participant, submitted to the authority named in the cast context. The query fills a reusable
 * collider buffer; the loop then resolves each collider to its participant, filters it and submits
 * the hit. Both member vectors are scratch space for the cast in progress, kept as members so that
 * their storage is reused by the next one.
 */
#include "game/spells/AreaSpellExecutor.h"

#include <algorithm>
#include <bit>
#include <span>

#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/contracts/PlanarDirection.h"
#include "game/spells/AreaSpellDefinition.h"
#include "game/spells/IEliminationStatus.h"
#include "game/spells/RuntimeSpellState.h"

namespace game {
namespace {

// Compares transforms, so the root object itself and everything below it in the hierarchy count as
// part of it.
bool IsPartOf(const engine::Entity& object, const engine::Entity& root) {
  const engine::Transform& t = object.GetTransform();
  return &t == &root.GetTransform() || t.IsChildOf(root.GetTransform());
}

}  // namespace

AreaSpellExecutor::AreaSpellExecutor()
    : overlapResults_(static_cast<std::size_t>(InitialOverlapResults), nullptr) {
  affectedTargets_.reserve(static_cast<std::size_t>(InitialOverlapResults));
}

bool AreaSpellExecutor::Supports(const RuntimeSpellState* spell) const {
  return spell && spell->Definition() && spell->Definition()->As<AreaSpellDefinition>();
}

int AreaSpellExecutor::CollectOverlaps(const engine::Vec3& origin, float radius) {
  constexpr auto ignoreTriggers = engine::QueryTriggerInteraction::Ignore;
  int found = 0;
  int count = engine::Physics::SphereOverlaps(origin, radius, overlapResults_, targetLayers, ignoreTriggers, &found);
  // A found total above the stored count means the buffer was too small, so it is enlarged and the
  // query repeated. With 200 colliders it goes from 64 to 128 to 256, and the third query fits.
  while (found > count && overlapResults_.size() < static_cast<std::size_t>(MaximumCachedOverlapResults)) {
    const std::size_t grown = std::min(overlapResults_.size() * 2, static_cast<std::size_t>(MaximumCachedOverlapResults));
    overlapResults_.assign(grown, nullptr);
    count = engine::Physics::SphereOverlaps(origin, radius, overlapResults_, targetLayers, ignoreTriggers, &found);
  }
  if (found <= count) return count;
  std::vector<engine::Collider*> all = engine::Physics::SphereOverlaps(origin, radius, targetLayers, ignoreTriggers);
  // Rounds up to a power of two strictly above the result: 300 colliders give 512, and 512 give
  // 1024. The copy below relies on the buffer being at least as large as the result.
  if (all.size() > overlapResults_.size()) overlapResults_.assign(std::bit_ceil(all.size() + 1), nullptr);
  std::copy(all.begin(), all.end(), overlapResults_.begin());
  return static_cast<int>(all.size());
}

bool AreaSpellExecutor::TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) {
  const auto* definition = spell.Definition() ? spell.Definition()->As<AreaSpellDefinition>() : nullptr;
  IGameplayAuthority* authority = context.Authority.Get();
  engine::Entity* caster = context.Caster.Get();
  // The refusals all happen here, so a false answer means that no hit was submitted and no burst
  // shown.
  if (!definition || !authority || !caster || !context.CasterParticipantId.IsValid()) return false;

  engine::ProfilerMarker::Sample sample(queryMarker_);
  // Taken before any hit can move the caster (a swap, a reflection).
  const engine::Vec3 origin = caster->GetTransform().Position();
  const engine::Vec3 casterForward = caster->GetTransform().Forward();
  const float radius = spell.Radius();
  const int count = CollectOverlaps(origin, radius);

  for (int i = 0; i < count; ++i) {
    engine::Collider* collider = overlapResults_[static_cast<std::size_t>(i)];
    // Emptied as it is read, so the buffer does not hold on to colliders that may be gone by the
    // next cast.
    overlapResults_[static_cast<std::size_t>(i)] = nullptr;
    if (!collider || collider->IsDestroyPending() || IsPartOf(collider->Owner(), *caster)) continue;
    const auto* identity = collider->Owner().FindInParents<ParticipantIdentity>();
    if (!identity || !identity->Id().IsValid() || identity->Id() == context.CasterParticipantId) continue;
    // A participant with several colliders turns up several times in the overlaps. Three colliders
    // on one target still give one hit.
    if (std::find(affectedTargets_.begin(), affectedTargets_.end(), identity) != affectedTargets_.end()) continue;
    engine::Entity& target = identity->Owner();
    if (const auto* status = target.Find<IEliminationStatus>(); status && status->IsEliminated()) continue;
    affectedTargets_.push_back(identity);

    const engine::Vec3 targetPosition = target.GetTransform().Position();
    SpellHitRequest request;
    request.CastId = context.CastId;
    request.ProjectileId = 0;
    request.SourceParticipantId = context.CasterParticipantId;
    request.TargetParticipantId = identity->Id();
    request.SpellId = definition->SpellId();
    request.Impact = spell.Impact();
    request.BaseKnockback = spell.Knockback();
    request.Direction = OutwardDirection(origin, targetPosition, casterForward);
    request.HitPosition = targetPosition;
    // The target may go while the hit resolves (an elimination): keep a handle.
    engine::Ref<engine::Entity> targetHandle = &target;
    const SpellHitResult result = authority->SubmitHit(request);
    // An accepted hit can still be blocked, and then no hit effect is shown for that target.
    if (result.Accepted && !result.Blocked) CombatFeedback::RepulseHit(targetHandle.Get(), result.HitPosition);
  }
  // Without this, the participants hit now would be skipped by the next cast. Clearing keeps the
  // capacity.
  affectedTargets_.clear();
  CombatFeedback::Repulse(origin, radius, caster);
  return true;
}

}  // namespace game
