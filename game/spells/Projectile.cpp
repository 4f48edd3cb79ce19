/*
 * Flies a spell projectile from spawn to its end and lets the authority decide hits, bounces and
 * shards. OnWake prepares a disabled trigger, Initialize arms it, and from then on physics steps,
 * overlaps and the lifetime timer compete to finish it. The flag hasHit_ settles that contest:
 * once it is set, the later callbacks do nothing more. A change of ledger generation also ends the
 * flight. A reflection or bounce changes owner or direction and keeps the same object flying.
 */
#include "game/spells/Projectile.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/spells/ISpellAuthority.h"
#include "game/spells/M25SpellRules.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {
namespace {

// Every projectile of one world that has woken and not gone.
struct ActiveProjectileList {
  std::vector<engine::Ref<Projectile>> projectiles;
};

bool IsPartOf(const engine::Entity& object, const engine::Entity* root) {
  if (!root) return false;
  const engine::Transform& t = object.GetTransform();
  return &t == &root->GetTransform() || t.IsChildOf(root->GetTransform());
}

}  // namespace

void Projectile::OnWake() {
  projectileRigidbody_ = Find<engine::Rigidbody>();
  projectileCollider_ = Find<engine::Collider>();
  if (auto* body = projectileRigidbody_.Get()) {
    body->useGravity = false;
    body->isKinematic = true;
    body->mass = BodyMass;
    body->interpolate = true;
  }
  if (auto* collider = projectileCollider_.Get()) {
    collider->isTrigger = true;
    // The trigger stays off until Initialize has set up the ignored caster collisions, so it
    // cannot report the caster at the muzzle.
    collider->SetEnabled(false);
  }
  engine::PerWorld<ActiveProjectileList>::Get().projectiles.emplace_back(this);
}

void Projectile::Initialize(const ProjectileSpawnResult& authoritativeSpawn,
                            engine::Ref<IGameplayAuthority> gameplayAuthority, engine::Entity* castingObject,
                            std::shared_ptr<const ProjectileTemplate> splitterTemplate) {
  spawnResult_ = authoritativeSpawn;
  currentOwner_ = authoritativeSpawn.OwnerParticipantId;
  stableSpellId_ = SpellIdFromLegacy(authoritativeSpawn.SpellId);
  authority_ = gameplayAuthority;
  IGameplayAuthority* gameplay = authority_.Get();
  // Null when the authority does not implement ISpellAuthority; the projectile then flies without
  // ledger checks, and cannot bounce or split.
  spellAuthority_ = engine::RefTo(dynamic_cast<ISpellAuthority*>(gameplay));
  caster_ = castingObject;
  splitterTemplate_ = std::move(splitterTemplate);
  // Remembered so that later steps can tell whether the ledger that issued this projectile's id is
  // still in force.
  if (const ISpellAuthority* spells = SpellAuthority()) ledgerGeneration_ = spells->LedgerGeneration();

  travelDirection_ = NormalizePlanarOrZero(authoritativeSpawn.Direction);
  const bool finiteFlight = std::isfinite(authoritativeSpawn.Speed) && authoritativeSpawn.Speed >= 0.0f &&
                            std::isfinite(authoritativeSpawn.Lifetime);
  // The direction has been normalised or zeroed above, so the length test separates a usable
  // direction from none. A speed of 0 is accepted; a negative or non-finite one is not.
  isInitialized_ = authoritativeSpawn.ProjectileId > 0 && authority_ && finiteFlight &&
                   engine::SqrMagnitude(travelDirection_) > 0.0001f;

  // Must come before the collider is enabled on the next line, or an overlap with the caster could
  // be reported first.
  SetCasterCollisionsIgnored(true);
  if (auto* collider = projectileCollider_.Get()) collider->SetEnabled(true);

  if (!isInitialized_) {
    // Set before the destruction is requested, so a callback that still arrives finds the
    // projectile finished.
    hasHit_ = true;
    GetScene().Destroy(Owner());
    return;
  }
  projectileSpeed_ = authoritativeSpawn.Speed;
  if (splitterTemplate_ && splitterTemplate_->style) splitterTemplate_->style(Owner(), stableSpellId_, spawnResult_.Kind);
  // A main splitter that meets nothing still splits when its lifetime runs out; other kinds simply
  // end. The timer is not restarted by a bounce or a reflection.
  if (spawnResult_.Kind == ProjectileKind::SplitterMain) {
    Invoke([this] { Split(Position()); }, spawnResult_.Lifetime);
  } else {
    Invoke([this] { OnLifetimeOver(); }, spawnResult_.Lifetime);
  }
}

ISpellAuthority* Projectile::SpellAuthority() const { return spellAuthority_.Get(); }

// A projectile issued under generation 3 stops being current once the authority reports 4. Without
// a spell authority there is no ledger to compare, so it counts as current.
bool Projectile::LedgerIsCurrent() const {
  const ISpellAuthority* spells = SpellAuthority();
  return !spells || spells->LedgerGeneration() == ledgerGeneration_;
}

bool Projectile::BelongsToCaster(const engine::Collider& collider) const {
  return IsPartOf(collider.Owner(), caster_.Get());
}

// Works on whatever caster_ holds at the moment of the call, which is why Reflect calls it once
// before and once after changing the caster.
void Projectile::SetCasterCollisionsIgnored(bool ignored) {
  engine::Collider* own = projectileCollider_.Get();
  engine::Entity* caster = caster_.Get();
  if (!own || !caster) return;
  for (engine::Collider* collider : caster->FindAllInChildren<engine::Collider>(true)) {
    engine::Physics::IgnoreCollision(*own, *collider, ignored);
  }
}

engine::Vec3 Projectile::Position() const { return GetTransform().Position(); }

void Projectile::PlaceAt(const engine::Vec3& position) {
  if (auto* body = projectileRigidbody_.Get()) {
    body->SetPosition(position);
  } else {
    GetTransform().SetPosition(position);
  }
}

float Projectile::GameTime() const { return GetScene().GetWorld().GetTime().GameTime(); }

void Projectile::OnPhysicsStep() {
  if (!isInitialized_ || hasHit_) return;
  if (!LedgerIsCurrent()) {
    End();
    return;
  }
  // A true result means the step is used up, either by a bounce that has already advanced the orb
  // or by its end, so Advance must not run again.
  if (stableSpellId_ == SpellId::RicochetOrb && TryBounce()) return;
  Advance();
}

void Projectile::Advance() {
  const float step = GetScene().GetWorld().GetTime().FixedDeltaTime();
  // One fixed step of travel: a speed of 20 with a step of 0.02 moves the projectile 0.4.
  const engine::Vec3 next = Position() + travelDirection_ * (projectileSpeed_ * step);
  if (auto* body = projectileRigidbody_.Get()) {
    body->MoveTo(next);
  } else {
    GetTransform().SetPosition(next);
  }
}

// Reports whether the orb is moving into the surface and gives the normal to reflect from. The
// normal is written even when the result is false, so callers may use it just after a true result.
bool Projectile::TryGetApproachedSurface(const engine::RayHit& hit, const engine::Vec3& origin,
                                         engine::Vec3& normal) const {
  normal = hit.normal;
  if (hit.distance > 0.0f) return true;
  // Already touching at the start of the sweep: the sweep's normal only mirrors the travel, so
  // take the surface's own, and leave alone a surface the orb is already moving away from (a
  // shallow graze still overlapping the wall it just bounced off).
  const engine::Vec3 away = engine::SafeNormalize(engine::Flatten(origin - hit.point));
  if (engine::SqrMagnitude(away) > 0.0f) normal = away;
  return glm::dot(travelDirection_, normal) < 0.0f;
}

// Looks one step ahead for a wall and either reflects the orb or ends it. It returns false when no
// wall was accepted, and the caller then moves the orb normally.
bool Projectile::TryBounce() {
  const engine::Collider* own = projectileCollider_.Get();
  const float halfWidth = own ? own->Bounds().extents.x : 0.0f;
  const float radius = std::max(MinimumSweepRadius, SweepRadiusScale * halfWidth);
  const float step = GetScene().GetWorld().GetTime().FixedDeltaTime();
  const engine::Vec3 origin = Position();
  // The sweep covers this step's travel plus some padding, so a wall is met before the orb passes
  // into it.
  const int count = engine::Physics::SphereSweepHits(origin, radius, travelDirection_, projectileSpeed_ * step + SweepPadding,
                                                   bounceHits_, engine::AllLayers,
                                                   engine::QueryTriggerInteraction::Ignore);
  const engine::RayHit* wall = nullptr;
  engine::Vec3 wallNormal{0.0f};
  const float now = GameTime();
  for (int i = 0; i < count && !wall; ++i) {
    const engine::RayHit& hit = bounceHits_[static_cast<std::size_t>(i)];
    if (!hit.collider) continue;
    // Participants are hit through the trigger, never bounced off.
    if (hit.collider->Owner().FindInParents<ParticipantIdentity>()) continue;
    // Right after a bounce the orb may still touch the same wall. Skipping it for a short time
    // keeps one contact from using up a second bounce.
    if (lastBounceCollider_.Get() == hit.collider && now - lastBounceTime_ < RegrazeSeconds) continue;
    if (!TryGetApproachedSurface(hit, origin, wallNormal)) continue;
    wall = &hit;
  }
  if (!wall) return false;

  ISpellAuthority* spells = SpellAuthority();
  if (spells && M25SpellRules::CanRicochetBounce(spawnResult_.BounceCount, spawnResult_.MaximumBounces)) {
    const engine::Vec3 reflected = M25SpellRules::ReflectPlanar(travelDirection_, wallNormal);
    ProjectileSpawnResult updated;
    // The authority has the last word on a bounce. If it refuses, or no bounces are left, control
    // falls through to End.
    if (spells->UpdateProjectileTrajectory(spawnResult_.ProjectileId, currentOwner_, reflected, true, updated)) {
      // The updated record replaces the old one because the next bounce check reads its bounce
      // counts from here.
      spawnResult_ = updated;
      travelDirection_ = updated.Direction;
      const engine::Vec3 point = wall->point;
      // Sets the orb off the wall by its sweep radius and a little more, so that the next sweep
      // does not start inside the wall.
      PlaceAt(point + travelDirection_ * (radius + BounceStandOff));
      lastBounceCollider_ = wall->collider;
      lastBounceTime_ = now;
      Advance();
      CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::RicochetBounce, &Owner(), point, point + travelDirection_);
      return true;
    }
  }
  End();
  return true;
}

void Projectile::OnOverlapBegin(engine::Collider& other) {
  if (!isInitialized_ || hasHit_ || other.IsDestroyPending() || BelongsToCaster(other)) return;
  if (!LedgerIsCurrent()) {
    End();
    return;
  }
  // Participants are handled before the ricochet and projectile exceptions below, so a ricochet
  // orb still hits them through the trigger.
  if (const auto* identity = other.Owner().FindInParents<ParticipantIdentity>()) {
    // Compares ids as well as objects, which protects the current owner even when caster_ is
    // empty.
    if (identity->Id() == currentOwner_) return;
    HitParticipant(other, identity->Id());
    return;
  }
  // A ricochet orb bounces only by its sweep; projectiles pass through each other.
  if (stableSpellId_ == SpellId::RicochetOrb) return;
  if (other.Owner().Find<ISpellProjectile>()) return;
  if (spawnResult_.Kind == ProjectileKind::SplitterMain && !other.isTrigger) {
    // The split point lies slightly ahead along the travel, while a split by lifetime uses the
    // current position.
    Split(Position() + travelDirection_ * SplitLookAhead);
    return;
  }
  End();
}

// Sends the hit to the authority and acts on its answer. A reflected projectile flies on; in the
// other cases it ends, whether the hit was accepted, blocked or refused. Feedback is played just
// for an accepted hit that was not blocked.
void Projectile::HitParticipant(engine::Collider& other, ParticipantId target) {
  IGameplayAuthority* authority = authority_.Get();
  if (!authority) {
    End();
    return;
  }
  const SpellHitRequest request =
      spawnResult_.HitRequest(currentOwner_, target, travelDirection_, other.ClosestPoint(Position()));
  // The target object may go while the authority resolves the hit: keep a handle.
  engine::Ref<engine::Entity> targetObject = &other.Owner();
  const SpellHitResult result = authority->SubmitHit(request);
  if (result.Reflected) {
    Reflect(result.SourceParticipantId, result.Direction);
    return;
  }
  if (result.Accepted && !result.Blocked) {
    CombatFeedback::ProjectileHit(static_cast<std::uint8_t>(stableSpellId_), result.HitPosition, result.Direction,
                                  targetObject.Get(), caster_.Get());
  }
  End();
}

void Projectile::Reflect(ParticipantId newOwner, const engine::Vec3& newDirection) {
  // Collisions with the old caster are restored while caster_ still points to it. Otherwise the
  // reflected projectile could pass through the wizard who cast it.
  SetCasterCollisionsIgnored(false);
  currentOwner_ = newOwner;
  const ISpellAuthority* spells = SpellAuthority();
  caster_ = spells ? spells->FindParticipantObject(newOwner) : nullptr;
  SetCasterCollisionsIgnored(true);
  travelDirection_ = NormalizePlanarOrZero(newDirection);
  if (engine::SqrMagnitude(travelDirection_) <= 0.0001f) {
    // Nowhere to go: a projectile must never hover in place.
    End();
    return;
  }
  spawnResult_ = spawnResult_.WithTrajectory(newOwner, travelDirection_, false);
  // Moves it a step along the new course, away from the participant that reflected it.
  PlaceAt(Position() + travelDirection_ * ReflectionStep);
}

void Projectile::Split(const engine::Vec3& position) {
  ISpellAuthority* spells = SpellAuthority();
  if (hasHit_ || spawnResult_.Kind != ProjectileKind::SplitterMain || !spells || !splitterTemplate_) {
    End();
    return;
  }
  // Set before the shards are spawned, so an overlap during that work cannot split the projectile
  // again.
  hasHit_ = true;
  if (LedgerIsCurrent()) {
    // A main splitter splits once: the shards need no room in every projectile.
    std::array<ProjectileSpawnResult, SplitterChildCapacity> shards{};
    int created = 0;
    spells->TryCreateSplitterShards(spawnResult_.ProjectileId, position, travelDirection_,
                                    std::span<ProjectileSpawnResult>(shards), created);
    // The count indexes the fixed array below, so it is held within the array's capacity.
    created = std::clamp(created, 0, SplitterChildCapacity);
    engine::Entity* ownerObject = spells->FindParticipantObject(currentOwner_);
    for (int i = 0; i < created; ++i) {
      const ProjectileSpawnResult& shard = shards[static_cast<std::size_t>(i)];
      Projectile& child = splitterTemplate_->Spawn(GetScene(), shard.Position,
                                                         engine::LookRotation(shard.Direction, engine::Up));
      // The shards take the current owner, so those of a reflected splitter belong to the
      // participant who reflected it.
      child.Initialize(shard, authority_, ownerObject, splitterTemplate_);
    }
  }
  GetScene().Destroy(Owner());
}

void Projectile::OnLifetimeOver() {
  // The timer is not cancelled by a hit, so it may fire on a projectile that has already finished.
  if (hasHit_) return;
  End();
}

void Projectile::End() {
  hasHit_ = true;
  GetScene().Destroy(Owner());
}

void Projectile::OnDestroyed() {
  if (IGameplayAuthority* authority = authority_.Get()) {
    if (ISpellAuthority* spells = SpellAuthority()) {
      // Names the generation along with the id, so the release refers to the ledger that issued
      // the projectile and not to a newer one.
      spells->ReleaseProjectileOfGeneration(spawnResult_.ProjectileId, ledgerGeneration_);
    } else {
      authority->ReleaseProjectile(spawnResult_.ProjectileId);
    }
  }
  // Looks the list up without creating it, and drops entries whose projectile is gone along with
  // this one.
  if (auto* list = GetScene().GetWorld().FindSlot<ActiveProjectileList>()) {
    auto& projectiles = list->projectiles;
    projectiles.erase(std::remove_if(projectiles.begin(), projectiles.end(),
                                     [this](const engine::Ref<Projectile>& p) { return !p || p.Get() == this; }),
                      projectiles.end());
  }
}

void Projectile::DestroyAllActive() {
  auto& projectiles = engine::PerWorld<ActiveProjectileList>::Get().projectiles;
  std::vector<engine::Ref<Projectile>> ending;
  // The list is emptied into a local copy first, because OnDestroyed erases from the shared list
  // and would disturb this loop.
  ending.swap(projectiles);
  for (auto it = ending.rbegin(); it != ending.rend(); ++it) {
    // Checked at each turn, since destroying one projectile may have taken a later entry with it.
    if (Projectile* projectile = it->Get()) {
      projectile->hasHit_ = true;
      projectile->GetScene().Destroy(projectile->Owner());
    }
  }
}

// The raw pointers hold only as long as the projectiles exist, so the result should be used at
// once and not stored. Projectiles that have finished but are not yet destroyed may be among them.
std::vector<Projectile*> Projectile::ActiveProjectiles() {
  std::vector<Projectile*> out;
  for (const auto& p : engine::PerWorld<ActiveProjectileList>::Get().projectiles) {
    if (Projectile* projectile = p.Get()) out.push_back(projectile);
  }
  return out;
}

}  // namespace game
