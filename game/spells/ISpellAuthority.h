#pragma once
// The simulating gameplay authority's own operations that spell code calls beyond
// IGameplayAuthority: the projectile ledger, the competitive and expansion spells and the
// Void refresh after a teleport. Implemented by the local gameplay authority; spell code reaches
// it with dynamic_cast from the IGameplayAuthority it was given, and any other authority (the
// online forwarder) simply lacks these operations.
//
// The competitive and expansion spells' operations and the blink's ground queries answer by
// default as an authority that does not carry them out would: nothing made, no collapsing
// arena, health in play.
#include <cstdint>
#include <span>

#include "engine/core/Math.h"
#include "game/contracts/GameplayRecords.h"

namespace engine {
class Entity;
class Transform;
}  // namespace engine

namespace game {

class RuntimeSpellState;

class ISpellAuthority {
 public:
  virtual ~ISpellAuthority() = default;

  // ---- Projectile ledger -------------------------------------------------------------------
  // Raised whenever the ledger is cleared (configuration, match reset, round start). Ids restart
  // at 1 after a clear, so a projectile keeps the generation it was issued in and acts on the
  // ledger only while it is current.
  virtual std::uint64_t LedgerGeneration() const = 0;
  // ReleaseProjectile for a projectile issued in `generation`; nothing once the ledger has been
  // cleared since, so a late release never touches a newer projectile with the same id.
  virtual void ReleaseProjectileOfGeneration(std::int64_t projectileId, std::uint64_t generation) = 0;
  // A ricochet orb, rift swap orb or main splitter for an accepted cast: ledger entry from the
  // cast record, placed ahead of the spawn point (or of the owner's body).
  virtual bool TryCreateExpansionProjectile(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                                            const engine::Vec3& aim, const engine::Transform* projectileSpawn,
                                            ProjectileSpawnResult& result) = 0;
  // A bounce (addBounce) or a turn of a projectile the owner holds; false leaves the entry as it
  // was (and refuses a bounce beyond the entry's maximum).
  virtual bool UpdateProjectileTrajectory(std::int64_t projectileId, ParticipantId owner, const engine::Vec3& direction,
                                          bool addBounce, ProjectileSpawnResult& updated) = 0;
  virtual int CountProjectiles(ProjectileKind kind) const = 0;
  // The registered participant's object, or null.
  virtual engine::Entity* FindParticipantObject(ParticipantId id) const = 0;

  // ---- Survival ----------------------------------------------------------------------------
  // Re-evaluates the participant's Void exposure at once (after a blink, rewind or swap).
  virtual void RefreshRecovery(ParticipantId id) = 0;

  // ---- Shield, electric shock and time rewind ------------------------------------------------
  virtual bool ExecuteCompetitiveSpell(ParticipantId id, std::int64_t castId, const RuntimeSpellState* spell,
                                       const engine::Vec3& aim) {
    return false;
  }

  // ---- Gravity well, meteor and splitter -----------------------------------------------------
  virtual bool TryCreateGravityWell(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                                    const engine::Vec3& aim) {
    return false;
  }
  virtual bool TryCreateMeteor(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                               const engine::Vec3& aim) {
    return false;
  }
  // Shards of a main splitter projectile that has not split yet, written to `results`; false
  // (created 0) when none could be made.
  virtual bool TryCreateSplitterShards(std::int64_t parentProjectileId, const engine::Vec3& position,
                                       const engine::Vec3& forward, std::span<ProjectileSpawnResult> results,
                                       int& created) {
    created = 0;
    return false;
  }

  // ---- Safe ground for the blink -------------------------------------------------------------
  // While a collapsing arena is in use: true, with the half-width a blink is clamped to (the
  // safe half-width less 1). False without one; the blink then uses its own fallback square.
  virtual bool TryGetCollapsingBlinkExtent(float& extent) const { return false; }
  // The collapsing arena's safe ground with `clearance`; false without a collapsing arena.
  virtual bool IsOnCollapsingSafeGround(const engine::Vec3& point, float clearance) const { return false; }
  // Whether the participant plays with health (OrvelleSurvival): a blink that starts off the
  // fixed platform must then lead back onto it.
  virtual bool IsHealthEnabled(const engine::Entity& participant) const { return true; }
};

}  // namespace game
