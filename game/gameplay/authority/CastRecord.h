#pragma once
// The values of one accepted cast, frozen when it was accepted. Hits, bounces and splits read
// them from here, never from what a projectile or a peer reports.
#include <cstdint>
#include <string>

#include "game/contracts/ParticipantId.h"

namespace game {

struct CastRecord {
  ParticipantId SourceParticipantId;
  std::string SpellId;
  float HealthDamage = 0.0f;
  float Impact = 0.0f;
  float Knockback = 0.0f;
  float ProjectileSpeed = 0.0f;
  float ProjectileLifetime = 0.0f;
  std::int32_t MaximumBounces = 0;
  float BouncedKnockbackBonus = 0.0f;
  std::int32_t ShardCount = 0;
  float ShardSpreadDegrees = 0.0f;
  float ShardSpeed = 0.0f;
  float ShardLifetime = 0.0f;
  float ShardImpact = 0.0f;
  float ShardKnockback = 0.0f;
  float ShardHealthDamage = 0.0f;
  bool MainReflectable = false;
  bool ShardsReflectable = false;

  // A copy handed over to a new owner (a perfect reflection).
  CastRecord WithOwner(ParticipantId owner) const {
    CastRecord copy = *this;
    copy.SourceParticipantId = owner;
    return copy;
  }
};

// Key of the accepted-hit counts: one cast against one target.
struct HitKey {
  std::int64_t CastId = 0;
  ParticipantId TargetParticipantId;
  bool operator==(const HitKey& other) const {
    return CastId == other.CastId && TargetParticipantId == other.TargetParticipantId;
  }
};

struct HitKeyHash {
  std::size_t operator()(const HitKey& key) const noexcept {
    return (std::hash<std::int64_t>()(key.CastId) * 397u) ^ static_cast<std::size_t>(key.TargetParticipantId.Value);
  }
};

}  // namespace game
