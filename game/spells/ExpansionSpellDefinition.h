#pragma once
// The expansion spells, carried out by the gameplay authority: GravityWell and Meteor (placed at a point)
// and the expansion projectiles RicochetOrb, RiftSwap and Splitter. One kind serves all five;
// StableId() tells them apart, and each reads only the fields of its own spell.
#include <cstdint>

#include "game/spells/SpellDefinition.h"

namespace game {

struct ExpansionSpellFields {
  float castRange = 7.0f;               // distance of the placed point (well, meteor)
  float projectileSpeed = 16.0f;        // expansion projectile speed
  float projectileLifetime = 4.0f;      // its lifetime, seconds
  float spawnOffset = 1.15f;            // ahead of the caster
  float impact = 8.0f;                  // impact per hit
  float knockback = 7.0f;               // base knockback
  float fieldDuration = 2.0f;           // gravity well seconds
  float fieldRadius = 3.25f;            // gravity well radius
  float pullStrength = 11.0f;           // gravity well pull
  std::int32_t maximumBounces = 2;      // ricochet bounces
  float bouncedKnockbackBonus = 0.15f;  // extra knockback fraction after a bounce
  std::int32_t shardCount = 5;          // splitter shards
  float shardSpreadDegrees = 40.0f;     // shards fan from -this to +this degrees
  float shardLifetime = 1.5f;
  float shardSpeed = 18.0f;
  float shardImpact = 4.0f;
  float shardKnockback = 4.5f;
  float shardHealthDamage = 3.0f;  // in OrvelleSurvival
  bool mainReflectable = true;     // a perfect reflection can turn the main projectile
  bool shardsReflectable = false;  // ... and the shards
  float telegraphDuration = 0.9f;  // meteor warning before impact
  float meteorRadius = 2.25f;
};

class ExpansionSpellDefinition final : public SpellDefinition {
 public:
  explicit ExpansionSpellDefinition(SpellDefinitionFields common, ExpansionSpellFields own = {})
      : SpellDefinition(std::move(common)), own_(own) {}
  static std::shared_ptr<ExpansionSpellDefinition> Read(engine::JsonReader& reader, SpellDefinitionFields common);

  SpellExecutorKind Kind() const override { return SpellExecutorKind::Expansion; }
  float CastRange() const { return own_.castRange; }
  float ProjectileSpeed() const { return own_.projectileSpeed; }
  float ProjectileLifetime() const { return own_.projectileLifetime; }
  float SpawnOffset() const { return own_.spawnOffset; }
  float Impact() const { return own_.impact; }
  float Knockback() const { return own_.knockback; }
  float FieldDuration() const { return own_.fieldDuration; }
  float FieldRadius() const { return own_.fieldRadius; }
  float PullStrength() const { return own_.pullStrength; }
  std::int32_t MaximumBounces() const { return own_.maximumBounces; }
  float BouncedKnockbackBonus() const { return own_.bouncedKnockbackBonus; }
  std::int32_t ShardCount() const { return own_.shardCount; }
  float ShardSpreadDegrees() const { return own_.shardSpreadDegrees; }
  float ShardLifetime() const { return own_.shardLifetime; }
  float ShardSpeed() const { return own_.shardSpeed; }
  float ShardImpact() const { return own_.shardImpact; }
  float ShardKnockback() const { return own_.shardKnockback; }
  float ShardHealthDamage() const { return own_.shardHealthDamage; }
  bool MainReflectable() const { return own_.mainReflectable; }
  bool ShardsReflectable() const { return own_.shardsReflectable; }
  float TelegraphDuration() const { return own_.telegraphDuration; }
  float MeteorRadius() const { return own_.meteorRadius; }
  const ExpansionSpellFields& Own() const { return own_; }

 private:
  ExpansionSpellFields own_;
};

}  // namespace game
