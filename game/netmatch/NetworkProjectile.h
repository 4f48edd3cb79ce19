#pragma once
// A spell projectile of an online match: the host's gameplay authority issues it, the host
// flies it and decides every outcome, and every device sees it. The host:
//   - flies it at constant speed on the ground plane (a dynamic body without gravity);
//   - bounces a ricochet orb off what its sphere sweep meets (never a participant, never the
//     same wall twice within 0.08 s) while the authority grants bounces, else ends it;
//   - turns a trigger contact with another participant into a SpellHitRequest; a reflected
//     result turns the projectile over to the reflector, anything else ends it;
//   - splits a main splitter on a solid wall (0.12 ahead of itself) or at the end of its
//     lifetime (where it is) into networked shards;
//   - despawns it when it ends, and releases its ledger entry whenever it despawns.
// Clients only show it: they dress it for its replicated spell and kind, keep its body
// kinematic and its collider off, present a ricochet cue for every new bounce, and let the
// flight component (NetworkProjectileFlight) place it on the host's path.
//
// Every projectile that ends by itself is marked hit first, and so is every one cleared by
// DestroyAllActiveNetworked: a lifetime call that comes after that (or after any despawn) does
// nothing, so a cleared splitter never splits into the next round. Spell and kind bytes from
// the network may be anything: unknown ones are shown with the neutral look and never index a
// table here.
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics/RayHit.h"
#include "game/contracts/GameplayRecords.h"
#include "game/spells/ISpellProjectile.h"
#include "game/spells/SpellEnums.h"
#include "netcode/NetComponent.h"
#include "netcode/Replicated.h"

namespace engine {
class Collider;
class Entity;
class Rigidbody;
class TrailRenderer;
}  // namespace engine

namespace game {

class ISpellAuthority;
class NetworkProjectileFlight;

class NetworkProjectile final : public netcode::NetComponent, public ISpellProjectile {
 public:
  static constexpr const char* TypeName = "NetworkProjectile";
  static constexpr float BodyMass = 0.05f;
  static constexpr float DefaultTrailDuration = 0.18f;
  static constexpr float MinimumTrailDuration = 0.05f;
  static constexpr float MaximumTrailDuration = 0.35f;
  static constexpr int BounceHitCapacity = 8;
  static constexpr int ShardCapacity = 7;
  static constexpr float MinimumSweepRadius = 0.05f;
  static constexpr float SweepRadiusScale = 0.8f;
  static constexpr float SweepPadding = 0.08f;
  static constexpr float BounceStandOff = 0.04f;
  static constexpr float RegrazeSeconds = 0.08f;
  static constexpr float ReflectionStep = 0.3f;
  static constexpr float SplitLookAhead = 0.12f;

  NetworkProjectile();

  // Replicated, written by the host only, in wire order.
  netcode::Replicated<engine::Vec3> networkedDirection{this, engine::Vec3(0.0f, 0.0f, 1.0f)};
  netcode::Replicated<std::int64_t> networkedProjectileId{this, 0};
  netcode::Replicated<std::int32_t> networkedOwnerParticipantId{this, -1};
  netcode::Replicated<std::int32_t> networkedBounceCount{this, 0};
  netcode::Replicated<SpellId> networkedSpellId{this, SpellId::None};
  netcode::Replicated<ProjectileKind> networkedProjectileKind{this, ProjectileKind::Standard};

  // Host only, right after the object was spawned (by the spawner, or by a split for a shard).
  // `splitterTemplate` is the registered template a main splitter's shards are built from.
  void ServerInitialize(const ProjectileSpawnResult& authoritativeSpawn,
                        engine::Ref<IGameplayAuthority> gameplayAuthority, engine::Entity* castingObject,
                        std::string splitterTemplate);

  // Splits a main splitter at `position` (host); anything else, or a second call, only ends it.
  void ServerSplit(const engine::Vec3& position);
  // The lifetime's end (host); both do nothing once the projectile was hit, cleared or despawned.
  void ServerSplitFromLifetime();
  void ServerDespawnFromLifetime();

  // Round changes: despawns every spawned projectile of this world on the host (marking each hit
  // first), destroys entries that never spawned, leaves a client's spawned copies to the host.
  static void DestroyAllActiveNetworked();
  // Entries of this world's list that still exist.
  static int ActiveCount();

  std::int64_t ProjectileId() const { return networkedProjectileId.Value(); }
  ParticipantId OwnerParticipantId() const { return ParticipantId(networkedOwnerParticipantId.Value()); }

  // The trail and its duration (clamped to 0.05..0.35 s).
  void ConfigureVisuals(engine::TrailRenderer* configuredTrail, float configuredTrailDuration);
  // Physics ignores contacts between this projectile and every collider of the caster's object.
  void IgnoreCasterCollisions();

  const ProjectileSpawnResult& SpawnResult() const { return spawnResult_; }
  bool IsInitialized() const { return isInitialized_; }
  bool HasHit() const { return hasHit_; }
  const engine::Vec3& TravelDirection() const { return travelDirection_; }
  ParticipantId CurrentOwner() const { return currentOwner_; }
  SpellId StableSpellId() const { return stableSpellId_; }
  float Speed() const { return projectileSpeed_; }
  float TrailDuration() const { return trailDuration_; }
  engine::Entity* Caster() const { return caster_.Get(); }

  void OnWake() override;
  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;
  void OnOverlapBegin(engine::Collider& other) override;
  void OnDestroyed() override;

 private:
  ISpellAuthority* LocalSpellAuthority() const { return spellAuthority_.Get(); }
  bool LedgerIsCurrent() const;
  bool IsPartOfCaster(const engine::Collider& collider) const;
  void SetCasterCollisionsIgnored(bool ignored);
  void Dress();
  void Fly();
  bool TryBounce();
  void HitParticipant(engine::Collider& other, ParticipantId target);
  void Reflect(ParticipantId newOwner, const engine::Vec3& newDirection);
  void PublishFlight();
  void MarkHitAndDespawn();
  void DespawnIfSpawned();
  void Leave();
  engine::Vec3 Position() const;
  void PlaceAt(const engine::Vec3& position);
  float GameTime() const;
  // Client presentation of replicated changes.
  void OnBounceCountChanged(const std::int32_t& previous, const std::int32_t& current);
  void OnSpellChanged(const SpellId& previous, const SpellId& current);
  void OnKindChanged(const ProjectileKind& previous, const ProjectileKind& current);

  engine::Ref<engine::TrailRenderer> trail_;
  float trailDuration_ = DefaultTrailDuration;
  engine::Ref<engine::Rigidbody> body_;
  engine::Ref<engine::Collider> collider_;
  engine::Ref<NetworkProjectileFlight> flight_;
  ProjectileSpawnResult spawnResult_;
  engine::Ref<IGameplayAuthority> authority_;
  engine::Ref<ISpellAuthority> spellAuthority_;
  engine::Ref<engine::Entity> caster_;
  float projectileSpeed_ = 0.0f;
  engine::Vec3 travelDirection_{0.0f};
  bool isInitialized_ = false;
  bool hasHit_ = false;
  bool castFeedbackPlayed_ = false;
  bool listed_ = false;
  bool flightDirty_ = false;
  ParticipantId currentOwner_ = ParticipantId::Invalid();
  SpellId stableSpellId_ = SpellId::None;
  std::array<engine::RayHit, BounceHitCapacity> bounceHits_{};
  engine::Ref<engine::Collider> lastBounceCollider_;
  float lastBounceTime_ = 0.0f;
  std::string splitterTemplate_;
  std::array<ProjectileSpawnResult, ShardCapacity> shardRecords_{};
  std::uint64_t ledgerGeneration_ = 0;
  engine::EventToken bounceToken_ = 0, spellToken_ = 0, kindToken_ = 0;
  bool subscribed_ = false;
};

}  // namespace game
