#pragma once
// The flying body of a Fire Orb, ricochet orb, rift swap orb, splitter or splitter shard where
// the simulating authority flies its own projectiles. Created by the projectile executor from a
// spawn result the authority issued; the authority decides every outcome, the projectile only
// carries it out:
//   - it flies straight at constant speed on the ground plane (a kinematic body moved each
//     physics step);
//   - a trigger contact with another participant becomes a SpellHitRequest; a reflected result
//     turns it over to the reflector, any other result ends it;
//   - a ricochet orb bounces off what its sphere sweep meets (not participants, not a surface
//     it is already moving away from) while the authority grants bounces, and ends when
//     refused;
//   - a main splitter splits when it touches a solid (non-trigger) collider or its lifetime
//     runs out; other projectiles end on any other contact and at the end of their lifetime
//     (scaled game time);
//   - whenever the object goes, for any reason, it releases its ledger entry.
// A projectile issued before the authority last cleared its ledger (ids restart at 1 each
// round) ends at its next step or contact without touching the new ledger.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/RayHit.h"
#include "game/contracts/GameplayRecords.h"
#include "game/spells/ISpellProjectile.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

class ISpellAuthority;
struct ProjectileTemplate;

class Projectile : public engine::Component, public ISpellProjectile {
 public:
  static constexpr float BodyMass = 0.05f;
  static constexpr int BounceHitCapacity = 8;
  static constexpr float MinimumSweepRadius = 0.05f;
  // Sweep radius as a share of the collider's half width.
  static constexpr float SweepRadiusScale = 0.8f;
  // Looked ahead beyond one step's travel, and kept off the wall after a bounce.
  static constexpr float SweepPadding = 0.08f;
  static constexpr float BounceStandOff = 0.04f;
  // The same collider is not bounced off twice within this much game time.
  static constexpr float RegrazeSeconds = 0.08f;
  // A reflected projectile first steps this far along its new direction.
  static constexpr float ReflectionStep = 0.3f;
  // A splitter that touches a wall splits this far ahead of its centre.
  static constexpr float SplitLookAhead = 0.12f;
  static constexpr int SplitterChildCapacity = 7;

  void OnWake() override;
  void OnPhysicsStep() override;
  void OnOverlapBegin(engine::Collider& other) override;
  void OnDestroyed() override;

  // Starts the flight. An invalid spawn (no projectile id, no authority, a direction with no
  // ground component, a non-finite speed or lifetime) destroys the object at once; it still
  // releases its id to the authority.
  void Initialize(const ProjectileSpawnResult& authoritativeSpawn, engine::Ref<IGameplayAuthority> gameplayAuthority,
                  engine::Entity* castingObject, std::shared_ptr<const ProjectileTemplate> splitterTemplate);

  // Ends every projectile of the current world, last first; each still releases its entry when
  // its destruction takes effect. The offline match driver calls it at a restart and when a
  // round is resolved.
  static void DestroyAllActive();
  // The projectiles of the current world that have woken and not gone.
  static std::vector<Projectile*> ActiveProjectiles();

  const ProjectileSpawnResult& SpawnResult() const { return spawnResult_; }
  bool IsInitialized() const { return isInitialized_; }
  bool HasEnded() const { return hasHit_; }
  const engine::Vec3& TravelDirection() const { return travelDirection_; }
  ParticipantId CurrentOwner() const { return currentOwner_; }
  SpellId StableSpellId() const { return stableSpellId_; }
  float Speed() const { return projectileSpeed_; }
  engine::Entity* Caster() const { return caster_.Get(); }

 private:
  ISpellAuthority* SpellAuthority() const;
  // False once the authority cleared its ledger after issuing this projectile.
  bool LedgerIsCurrent() const;
  bool BelongsToCaster(const engine::Collider& collider) const;
  void SetCasterCollisionsIgnored(bool ignored);
  void Advance();
  // True when the step was handled (bounced or ended).
  bool TryBounce();
  // The normal of a swept surface the orb moves into; false for one it already leaves.
  bool TryGetApproachedSurface(const engine::RayHit& hit, const engine::Vec3& origin, engine::Vec3& normal) const;
  void HitParticipant(engine::Collider& other, ParticipantId target);
  void Reflect(ParticipantId newOwner, const engine::Vec3& newDirection);
  void Split(const engine::Vec3& position);
  void OnLifetimeOver();
  void End();
  engine::Vec3 Position() const;
  void PlaceAt(const engine::Vec3& position);
  float GameTime() const;

  engine::Ref<engine::Rigidbody> projectileRigidbody_;
  engine::Ref<engine::Collider> projectileCollider_;
  float projectileSpeed_ = 0.0f;
  ProjectileSpawnResult spawnResult_;
  engine::Ref<IGameplayAuthority> authority_;
  // The same authority's spell side, cast once here rather than on every physics step.
  engine::Ref<ISpellAuthority> spellAuthority_;
  engine::Ref<engine::Entity> caster_;
  engine::Vec3 travelDirection_{0.0f};
  ParticipantId currentOwner_ = ParticipantId::Invalid();
  SpellId stableSpellId_ = SpellId::None;
  std::array<engine::RayHit, BounceHitCapacity> bounceHits_{};
  engine::Ref<engine::Collider> lastBounceCollider_;
  float lastBounceTime_ = 0.0f;
  bool isInitialized_ = false;
  bool hasHit_ = false;
  std::shared_ptr<const ProjectileTemplate> splitterTemplate_;
  std::uint64_t ledgerGeneration_ = 0;
};

}  // namespace game
