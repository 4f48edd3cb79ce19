/*
 * Runs a spell projectile whose flight, hits and end are decided on the server, while clients
 * dress it and play bounce feedback from replicated values. The network object is spawned first;
 * ServerInitialize then stores the spawn record, starts the flight and sets the lifetime timer.
 * Physics steps and overlaps carry it on from there, and participant hits go to the gameplay
 * authority. hasHit_ marks the end, and later callbacks stop on it. A per-world list allows all
 * listed projectiles to be ended together.
 */
#include "game/netmatch/NetworkProjectile.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/TrailRenderer.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/netmatch/NetworkProjectileFlight.h"
#include "game/presentation/M25ProjectilePresentation.h"
#include "game/spells/ISpellAuthority.h"
#include "game/spells/M25SpellRules.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/SpellCatalog.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

// The networked projectiles of one world that have spawned and not despawned.
struct NetworkProjectileList {
  std::vector<engine::Ref<NetworkProjectile>> entries;
};

bool IsPartOf(const engine::Entity& object, const engine::Entity* root) {
  if (!root) return false;
  const engine::Transform& t = object.GetTransform();
  return &t == &root->GetTransform() || t.IsChildOf(root->GetTransform());
}

}  // namespace

NetworkProjectile::NetworkProjectile() : NetComponent(TypeName) {}

void NetworkProjectile::OnWake() {
  body_ = Find<engine::Rigidbody>();
  collider_ = Find<engine::Collider>();
  flight_ = Find<NetworkProjectileFlight>();
  if (!trail_) trail_ = Find<engine::TrailRenderer>();
  if (auto* trail = trail_.Get()) trail->SetTime(trailDuration_);
  if (auto* body = body_.Get()) {
    body->useGravity = false;
    body->mass = BodyMass;
    body->interpolate = true;
  }
  if (auto* collider = collider_.Get()) {
    collider->isTrigger = true;
    // Stays off until ServerInitialize has stored the spawn record and the caster, so no overlap
    // is handled without them.
    collider->SetEnabled(false);
  }
}

void NetworkProjectile::ConfigureVisuals(engine::TrailRenderer* configuredTrail, float configuredTrailDuration) {
  trail_ = configuredTrail;
  // NaN and infinity take the default, because a clamp alone would not catch NaN.
  trailDuration_ = std::isfinite(configuredTrailDuration)
                       ? std::clamp(configuredTrailDuration, MinimumTrailDuration, MaximumTrailDuration)
                       : DefaultTrailDuration;
  if (auto* trail = trail_.Get()) trail->SetTime(trailDuration_);
}

// Lists the projectile and subscribes on server and clients alike, but only clients go on to dress
// it here. The server returns early because its spell and kind arrive with ServerInitialize.
void NetworkProjectile::OnNetworkSpawn() {
  auto& entries = engine::PerWorld<NetworkProjectileList>::Get().entries;
  entries.emplace_back(this);
  listed_ = true;
  bounceToken_ = networkedBounceCount.Changed.Subscribe(
      [this](const std::int32_t& previous, const std::int32_t& current) { OnBounceCountChanged(previous, current); });
  spellToken_ = networkedSpellId.Changed.Subscribe(
      [this](const SpellId& previous, const SpellId& current) { OnSpellChanged(previous, current); });
  kindToken_ = networkedProjectileKind.Changed.Subscribe(
      [this](const ProjectileKind& previous, const ProjectileKind& current) { OnKindChanged(previous, current); });
  subscribed_ = true;
  if (IsServer()) return;
  stableSpellId_ = networkedSpellId.Value();
  Dress();
  if (auto* body = body_.Get()) {
    body->isKinematic = true;
    body->SetLinearVelocity(engine::Vec3(0.0f));
  }
  if (auto* collider = collider_.Get()) collider->SetEnabled(false);
}

void NetworkProjectile::OnNetworkDespawn() {
  if (IsServer()) {
    if (IGameplayAuthority* authority = authority_.Get()) {
      // The generation saved at initialization goes along with the id, which ties the release to
      // the ledger the projectile was spawned under.
      if (ISpellAuthority* spells = LocalSpellAuthority()) {
        spells->ReleaseProjectileOfGeneration(spawnResult_.ProjectileId, ledgerGeneration_);
      } else {
        authority->ReleaseProjectile(spawnResult_.ProjectileId);
      }
    }
    // Cleared after the release, so a repeated despawn call does not release the same id again.
    authority_ = engine::Ref<IGameplayAuthority>();
  }
  if (subscribed_) {
    networkedBounceCount.Changed.Unsubscribe(bounceToken_);
    networkedSpellId.Changed.Unsubscribe(spellToken_);
    networkedProjectileKind.Changed.Unsubscribe(kindToken_);
    subscribed_ = false;
  }
  Leave();
}

// Covers an object destroyed without a despawn; after a normal despawn listed_ is already false
// and Leave does nothing.
void NetworkProjectile::OnDestroyed() { Leave(); }

void NetworkProjectile::Leave() {
  if (!listed_) return;
  listed_ = false;
  if (auto* list = GetScene().GetWorld().FindSlot<NetworkProjectileList>()) {
    auto& entries = list->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const engine::Ref<NetworkProjectile>& p) { return !p || p.Get() == this; }),
                  entries.end());
  }
}

// Takes over an authoritative spawn on an object that is already spawned on the server; otherwise
// it returns with nothing changed. The record and authority are stored before the validity check,
// so that even an unusable spawn has its id at hand when the despawn releases it.
void NetworkProjectile::ServerInitialize(const ProjectileSpawnResult& authoritativeSpawn,
                                         engine::Ref<IGameplayAuthority> gameplayAuthority,
                                         engine::Entity* castingObject, std::string splitterTemplate) {
  if (!IsServer() || !IsSpawned()) return;
  spawnResult_ = authoritativeSpawn;
  currentOwner_ = authoritativeSpawn.OwnerParticipantId;
  stableSpellId_ = SpellCatalog::FromLegacy(authoritativeSpawn.SpellId);
  networkedSpellId = stableSpellId_;
  networkedProjectileKind = authoritativeSpawn.Kind;
  authority_ = gameplayAuthority;
  spellAuthority_ = engine::RefTo(dynamic_cast<ISpellAuthority*>(authority_.Get()));
  if (const ISpellAuthority* spells = LocalSpellAuthority()) ledgerGeneration_ = spells->LedgerGeneration();
  caster_ = castingObject;
  splitterTemplate_ = std::move(splitterTemplate);
  networkedProjectileId = authoritativeSpawn.ProjectileId;
  networkedOwnerParticipantId = currentOwner_.Value;
  networkedBounceCount = authoritativeSpawn.BounceCount;

  travelDirection_ = NormalizePlanarOrZero(authoritativeSpawn.Direction);
  networkedDirection = travelDirection_;
  // A non-finite speed or lifetime is no flight either.
  const bool finiteFlight = std::isfinite(authoritativeSpawn.Speed) && authoritativeSpawn.Speed >= 0.0f &&
                            std::isfinite(authoritativeSpawn.Lifetime);
  // The threshold is a squared length, 0.01 times 0.01, so the zero direction that normalization
  // leaves for unusable input fails here.
  isInitialized_ = authoritativeSpawn.ProjectileId > 0 && authority_ && finiteFlight &&
                   engine::SqrMagnitude(travelDirection_) > 0.0001f;

  // The caster's colliders are ignored before this one is switched on, so the projectile does not
  // strike its own caster as it leaves.
  IgnoreCasterCollisions();
  if (auto* collider = collider_.Get()) collider->SetEnabled(true);
  if (!isInitialized_) {
    MarkHitAndDespawn();
    return;
  }
  projectileSpeed_ = authoritativeSpawn.Speed;
  Fly();
  Dress();
  if (!castFeedbackPlayed_) {
    castFeedbackPlayed_ = true;
    CombatFeedback::AcceptedProjectileCast(static_cast<std::uint8_t>(stableSpellId_), authoritativeSpawn.Position,
                                           caster_.Get());
  }
  PublishFlight();
  // A splitter that outlives its flight without meeting a wall still splits; other kinds simply
  // despawn.
  if (spawnResult_.Kind == ProjectileKind::SplitterMain) {
    Invoke([this] { ServerSplitFromLifetime(); }, spawnResult_.Lifetime);
  } else {
    Invoke([this] { ServerDespawnFromLifetime(); }, spawnResult_.Lifetime);
  }
}

void NetworkProjectile::IgnoreCasterCollisions() { SetCasterCollisionsIgnored(true); }

void NetworkProjectile::SetCasterCollisionsIgnored(bool ignored) {
  engine::Collider* own = collider_.Get();
  engine::Entity* caster = caster_.Get();
  if (!own || !caster) return;
  for (engine::Collider* collider : caster->FindAllInChildren<engine::Collider>(true)) {
    engine::Physics::IgnoreCollision(*own, *collider, ignored);
  }
}

bool NetworkProjectile::IsPartOfCaster(const engine::Collider& collider) const {
  return IsPartOf(collider.Owner(), caster_.Get());
}

// True without a spell authority, since there is then no generation to compare.
bool NetworkProjectile::LedgerIsCurrent() const {
  const ISpellAuthority* spells = LocalSpellAuthority();
  return !spells || spells->LedgerGeneration() == ledgerGeneration_;
}

// Reads stableSpellId_ and the replicated kind, so callers set those first. It runs again on
// clients when either changes, which also renews the sweep radius from the collider's current
// bounds.
void NetworkProjectile::Dress() {
  M25ProjectilePresentation::Configure(&Owner(), stableSpellId_, networkedProjectileKind.Value());
  if (auto* flight = flight_.Get()) {
    flight->SetBouncesOffWalls(stableSpellId_ == SpellId::RicochetOrb);
    if (const auto* collider = collider_.Get()) {
      flight->SetSweepRadius(std::max(MinimumSweepRadius, SweepRadiusScale * collider->Bounds().extents.x));
    }
  }
}

engine::Vec3 NetworkProjectile::Position() const { return GetTransform().Position(); }

void NetworkProjectile::PlaceAt(const engine::Vec3& position) {
  if (auto* body = body_.Get()) {
    body->SetPosition(position);
  } else {
    GetTransform().SetPosition(position);
  }
}

float NetworkProjectile::GameTime() const { return GetScene().GetWorld().GetTime().GameTime(); }

// Repeated on physics steps that do not bounce, which puts back direction times speed if something
// else altered the velocity.
void NetworkProjectile::Fly() {
  if (auto* body = body_.Get()) body->SetLinearVelocity(travelDirection_ * projectileSpeed_);
}

// Outside a fixed step the flight is sent at once. Inside one only flightDirty_ is set and
// OnAfterFrame calls back, so several changes during one frame's steps become a single publish
// with the last direction.
void NetworkProjectile::PublishFlight() {
  if (auto* flight = flight_.Get()) {
    const engine::Time& time = GetScene().GetWorld().GetTime();
    if (time.InFixedStep()) {
      // Published after the frame's steps, from where physics then put the body.
      flightDirty_ = true;
      return;
    }
    flight->ServerPublish(Position(), travelDirection_, projectileSpeed_);
  }
  flightDirty_ = false;
}

void NetworkProjectile::OnAfterFrame() {
  if (flightDirty_ && IsServer() && IsSpawned() && !hasHit_) PublishFlight();
}

// The ledger check comes first, so a projectile from an earlier generation despawns before it can
// bounce or fly on. A true result from TryBounce means the step is settled, either by a bounce
// that set its own velocity or by a despawn.
void NetworkProjectile::OnPhysicsStep() {
  if (!IsServer() || !isInitialized_ || hasHit_) return;
  if (!LedgerIsCurrent()) {
    MarkHitAndDespawn();
    return;
  }
  if (stableSpellId_ == SpellId::RicochetOrb && TryBounce()) return;
  Fly();
}

// Sweeps a sphere along the path of this step and reflects the orb off the nearest accepted wall,
// or despawns it when no bounce is left or the authority refuses. False means no wall was met. At
// speed 10 with a step of 0.02, the sweep reaches 0.2 plus SweepPadding ahead.
bool NetworkProjectile::TryBounce() {
  const engine::Collider* own = collider_.Get();
  const float halfWidth = own ? own->Bounds().extents.x : 0.0f;
  const float radius = std::max(MinimumSweepRadius, SweepRadiusScale * halfWidth);
  const float step = GetScene().GetWorld().GetTime().FixedDeltaTime();
  const engine::Vec3 origin = Position();
  const int count = engine::Physics::SphereSweepHits(origin, radius, travelDirection_,
                                                     projectileSpeed_ * step + SweepPadding, bounceHits_,
                                                     engine::AllLayers, engine::QueryTriggerInteraction::Ignore);
  if (count <= 0) return false;
  const engine::RayHit* wall = nullptr;
  engine::Vec3 wallNormal{0.0f};
  const float now = GameTime();
  for (int i = 0; i < std::min(count, BounceHitCapacity); ++i) {
    const engine::RayHit& hit = bounceHits_[static_cast<std::size_t>(i)];
    if (!hit.collider) continue;
    // Participants are left to OnOverlapBegin, which submits the hit.
    if (hit.collider->Owner().FindInParents<ParticipantIdentity>()) continue;
    // The wall just bounced off is skipped for RegrazeSeconds, so the orb does not spend a second
    // bounce on it while still leaving.
    if (lastBounceCollider_.Get() == hit.collider && now - lastBounceTime_ < RegrazeSeconds) continue;
    engine::Vec3 normal = hit.normal;
    if (hit.distance <= 0.0f) {
      // Touching at the sweep's start: take the surface's own normal, and leave alone a surface
      // the orb already moves away from (a shallow graze still overlapping it).
      const engine::Vec3 away = engine::SafeNormalize(engine::Flatten(origin - hit.point));
      if (engine::SqrMagnitude(away) > 0.0f) normal = away;
      // Moving along (1, 0, 0), a normal of (-1, 0, 0) gives -1 and counts as a wall, while (0, 0,
      // 1) gives 0 and is skipped.
      if (glm::dot(travelDirection_, normal) >= 0.0f) continue;
    }
    if (!wall || hit.distance < wall->distance) {
      wall = &hit;
      wallNormal = normal;
    }
  }
  if (!wall) return false;

  ISpellAuthority* spells = LocalSpellAuthority();
  if (spells && M25SpellRules::CanRicochetBounce(spawnResult_.BounceCount, spawnResult_.MaximumBounces)) {
    const engine::Vec3 reflected = M25SpellRules::ReflectPlanar(travelDirection_, wallNormal);
    ProjectileSpawnResult updated;
    // Nothing local changes until the authority accepts the bounce; a refusal falls through to the
    // despawn below.
    if (spells->UpdateProjectileTrajectory(spawnResult_.ProjectileId, currentOwner_, reflected, true, updated)) {
      spawnResult_ = updated;
      travelDirection_ = NormalizePlanarOrZero(updated.Direction);
      networkedDirection = travelDirection_;
      networkedBounceCount = updated.BounceCount;
      const engine::Vec3 point = wall->point;
      PlaceAt(point + travelDirection_ * (radius + BounceStandOff));
      Fly();
      lastBounceCollider_ = wall->collider;
      lastBounceTime_ = now;
      PublishFlight();
      CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::RicochetBounce, &Owner(), point,
                                       point + travelDirection_);
      return true;
    }
  }
  MarkHitAndDespawn();
  return true;
}

// The order of the tests matters: participants are handled before the orb and splitter cases, so
// those kinds still hit players. A participant with an invalid id, or the current owner, is passed
// through without ending the flight.
void NetworkProjectile::OnOverlapBegin(engine::Collider& other) {
  if (!IsServer() || !isInitialized_ || hasHit_ || other.IsDestroyPending() || IsPartOfCaster(other)) return;
  if (other.Owner().Find<ISpellProjectile>()) return;
  if (!LedgerIsCurrent()) {
    MarkHitAndDespawn();
    return;
  }
  if (const auto* identity = other.Owner().FindInParents<ParticipantIdentity>()) {
    const ParticipantId target = identity->Id();
    if (target.IsValid() && target != currentOwner_) HitParticipant(other, target);
    return;
  }
  // A ricochet orb meets walls through its sweep.
  if (stableSpellId_ == SpellId::RicochetOrb) return;
  if (spawnResult_.Kind == ProjectileKind::SplitterMain && !other.isTrigger) {
    ServerSplit(Position() + travelDirection_ * SplitLookAhead);
    return;
  }
  MarkHitAndDespawn();
}

// The authority decides the outcome. A reflected hit keeps the projectile flying under its new
// owner, and every other result ends it, as does a missing authority.
void NetworkProjectile::HitParticipant(engine::Collider& other, ParticipantId target) {
  IGameplayAuthority* authority = authority_.Get();
  if (!authority) {
    MarkHitAndDespawn();
    return;
  }
  const SpellHitRequest request =
      spawnResult_.HitRequest(currentOwner_, target, travelDirection_, other.ClosestPoint(Position()));
  const SpellHitResult result = authority->SubmitHit(request);
  if (hasHit_ || !IsSpawned()) return;  // the hit may have ended the round and cleared everything
  if (result.Reflected) {
    Reflect(result.SourceParticipantId, result.Direction);
    return;
  }
  MarkHitAndDespawn();
}

// Hands the projectile to a new owner. Collisions with the old caster are restored before caster_
// changes, because the helper works on whatever caster_ holds at that moment; afterwards the old
// caster can be hit. If no object is found for the new owner nothing is ignored, but
// OnOverlapBegin still passes over currentOwner_.
void NetworkProjectile::Reflect(ParticipantId newOwner, const engine::Vec3& newDirection) {
  SetCasterCollisionsIgnored(false);
  currentOwner_ = newOwner;
  ISpellAuthority* spells = LocalSpellAuthority();
  caster_ = spells ? spells->FindParticipantObject(newOwner) : nullptr;
  IgnoreCasterCollisions();
  travelDirection_ = NormalizePlanarOrZero(newDirection);
  if (engine::SqrMagnitude(travelDirection_) <= 0.0001f) {
    // Nowhere to go: a projectile never hovers in place.
    MarkHitAndDespawn();
    return;
  }
  spawnResult_ = spawnResult_.WithTrajectory(newOwner, travelDirection_, false);
  networkedOwnerParticipantId = currentOwner_.Value;
  networkedDirection = travelDirection_;
  PlaceAt(Position() + travelDirection_ * ReflectionStep);
  Fly();
  PublishFlight();
}

// Replaces the main projectile with networked shards, or just despawns it when the authority,
// template or manager is missing. hasHit_ is set before the shards are made, so a callback raised
// meanwhile cannot split it again. The main object despawns last, after the authority has worked
// from its id, even if no shard came of it.
void NetworkProjectile::ServerSplit(const engine::Vec3& position) {
  if (!IsServer()) return;
  ISpellAuthority* spells = LocalSpellAuthority();
  netcode::NetworkManager* manager = Manager();
  if (hasHit_ || spawnResult_.Kind != ProjectileKind::SplitterMain || !spells || splitterTemplate_.empty() ||
      !manager) {
    MarkHitAndDespawn();
    return;
  }
  hasHit_ = true;
  int created = 0;
  spells->TryCreateSplitterShards(spawnResult_.ProjectileId, position, travelDirection_,
                                  std::span<ProjectileSpawnResult>(shardRecords_), created);
  created = std::clamp(created, 0, ShardCapacity);
  for (int i = 0; i < created; ++i) {
    const ProjectileSpawnResult& shard = shardRecords_[static_cast<std::size_t>(i)];
    engine::Entity* object =
        manager->Instantiate(splitterTemplate_, shard.Position, engine::LookRotation(shard.Direction, engine::Up));
    if (!object) continue;
    auto* network = object->Find<netcode::NetworkObject>();
    auto* projectile = object->Find<NetworkProjectile>();
    if (!network || !projectile || !network->Spawn(true)) {
      GetScene().Destroy(*object);
      continue;
    }
    // Must follow Spawn, since ServerInitialize returns at once on an object that is not spawned.
    projectile->ServerInitialize(shard, authority_, spells->FindParticipantObject(shard.OwnerParticipantId),
                                 splitterTemplate_);
  }
  DespawnIfSpawned();
}

// The timer may fire after a hit has already ended the flight, so the state is checked again.
void NetworkProjectile::ServerSplitFromLifetime() {
  if (!IsServer() || hasHit_ || !IsSpawned()) return;
  ServerSplit(Position());
}

void NetworkProjectile::ServerDespawnFromLifetime() {
  if (!IsServer() || hasHit_ || !IsSpawned()) return;
  MarkHitAndDespawn();
}

void NetworkProjectile::MarkHitAndDespawn() {
  hasHit_ = true;
  DespawnIfSpawned();
}

// Does nothing on a client. On the server a spawned object ends through the network, and one not
// spawned is destroyed in the scene unless that is already pending.
void NetworkProjectile::DespawnIfSpawned() {
  if (!IsServer()) return;
  if (netcode::NetworkObject* network = GetNetworkObject(); network && network->IsSpawned()) {
    network->Despawn(true);
  } else if (!Owner().IsDestroyPending()) {
    GetScene().Destroy(Owner());
  }
}

// Ends the current world's listed projectiles, newest first. The list is swapped out and listed_
// cleared before each despawn, so a callback into Leave returns early and does not disturb the
// entries being walked.
void NetworkProjectile::DestroyAllActiveNetworked() {
  auto& entries = engine::PerWorld<NetworkProjectileList>::Get().entries;
  std::vector<engine::Ref<NetworkProjectile>> ending;
  ending.swap(entries);
  for (auto it = ending.rbegin(); it != ending.rend(); ++it) {
    NetworkProjectile* projectile = it->Get();
    if (!projectile) continue;
    projectile->listed_ = false;
    netcode::NetworkObject* network = projectile->GetNetworkObject();
    const bool spawned = network && network->IsSpawned();
    if (spawned && !projectile->IsServer()) continue;  // the host clears its own
    projectile->hasHit_ = true;
    if (spawned) {
      network->Despawn(true);
    } else if (!projectile->Owner().IsDestroyPending()) {
      projectile->GetScene().Destroy(projectile->Owner());
    }
  }
  // Drops entries added while the loop ran.
  engine::PerWorld<NetworkProjectileList>::Get().entries.clear();
}

int NetworkProjectile::ActiveCount() {
  int count = 0;
  for (const auto& p : engine::PerWorld<NetworkProjectileList>::Get().entries) {
    if (p) ++count;
  }
  return count;
}

// Gives clients the cue that the server already played in TryBounce. A count that stays or falls
// is no bounce, and a single change from 1 to 3 plays one cue.
void NetworkProjectile::OnBounceCountChanged(const std::int32_t& previous, const std::int32_t& current) {
  if (IsServer() || current <= previous) return;
  const engine::Vec3 position = Position();
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::RicochetBounce, &Owner(), position,
                                   position + networkedDirection.Value());
}

void NetworkProjectile::OnSpellChanged(const SpellId&, const SpellId& current) {
  if (IsServer()) return;
  stableSpellId_ = current;
  Dress();
}

void NetworkProjectile::OnKindChanged(const ProjectileKind&, const ProjectileKind&) {
  if (IsServer()) return;
  Dress();
}

}  // namespace game
