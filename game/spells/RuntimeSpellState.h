#pragma once
// What one wizard's spell in one slot does right now: the slot's definition plus the upgrades won
// this match, read as clamped effective values. Owned by its SpellLoadout; replaced whenever the
// slot's definition changes. Gameplay reads strengths only from here, never from a definition.
//
// "Positive-finite" values are computed in double precision and read 0 when the result is 0 or
// less or NaN, and the largest float when it exceeds the float range: a broken asset gives an
// inert spell, never a crash. A value a kind does not have reads 0 (or false).
#include <cstdint>
#include <memory>

#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellEnums.h"

namespace game {

class SpellUpgradeDefinition;

// Bonuses won by upgrades, in declared order; all zero for a fresh state.
struct RuntimeSpellBonuses {
  float impactBonus = 0.0f;
  float knockbackPercentBonus = 0.0f;     // fraction added to the knockback multiplier
  float cooldownReductionPercent = 0.0f;  // fraction taken off the cooldown multiplier
  float projectileSpeedBonus = 0.0f;
  float radiusBonus = 0.0f;
  float blinkDistanceBonus = 0.0f;
  float shieldDurationBonus = 0.0f;
  float shockRangeBonus = 0.0f;
  float healthDamageBonus = 0.0f;
  float rewindWindowBonus = 0.0f;
  float fieldDurationBonus = 0.0f;
  float pullStrengthPercentBonus = 0.0f;  // fraction added to the pull multiplier
  float castRangeBonus = 0.0f;
  std::int32_t maximumBounceBonus = 0;  // kept in 0..4
  std::int32_t shardCountBonus = 0;     // kept in 0..4
  bool perfectReflectionUnlocked = false;
};

class RuntimeSpellState {
 public:
  // The cooldown never drops below this share of the base, however much reduction is stacked.
  static constexpr float MinimumCooldownMultiplier = 0.4f;

  // Level 1, no bonuses. A null definition gives a state whose every value is 0.
  explicit RuntimeSpellState(std::shared_ptr<const SpellDefinition> configuredDefinition);

  const SpellDefinition* Definition() const { return definition_.get(); }
  const std::shared_ptr<const SpellDefinition>& SharedDefinition() const { return definition_; }
  std::int32_t Level() const { return level_; }
  const RuntimeSpellBonuses& Bonuses() const { return bonuses_; }

  float Impact() const;                 // positive-finite
  float Knockback() const;              // positive-finite; base x (1 + knockback bonus)
  float Radius() const;                 // area, gravity well (positive-finite); meteor 0.1..4
  float ProjectileSpeed() const;        // positive-finite
  float BlinkDistance() const;          // positive-finite
  float CastRange() const;              // 0.1..16
  float ShieldDuration() const;         // 0.1..3
  float ShockRange() const;             // 0.1..6
  float RewindSeconds() const;          // 0.5..6
  float FieldDuration() const;          // 0.1..6
  float PullStrength() const;           // positive-finite; base x (1 + pull bonus)
  std::int32_t MaximumBounces() const;  // 0..4
  float BouncedKnockbackBonus() const;  // 0..0.5, no upgrade reaches it
  std::int32_t ShardCount() const;      // 3..7, Splitter only
  bool PerfectReflectionUnlocked() const;
  float Cooldown() const;      // max(0.4, 1 - reduction) x base, positive-finite
  float HealthDamage() const;  // definition HealthDamage + bonus, positive-finite

  // The upgrade and a definition exist; a ShardCount upgrade needs fewer than 7 shards, a
  // PerfectReflection one an unlock still to come. Every other type passes, whatever the spell.
  bool CanApplyUpgrade(const SpellUpgradeDefinition* upgrade) const;
  // Applies a fitting upgrade with a finite amount and raises the level; false (nothing changed)
  // otherwise. An upgrade that only reaches a cap still succeeds.
  bool ApplyUpgrade(const SpellUpgradeDefinition* upgrade);
  bool ApplyUpgrade(const SpellUpgradeDefinition& upgrade) { return ApplyUpgrade(&upgrade); }
  // Level 1, every bonus and the reflection unlock cleared.
  void Reset();

  // Whether an upgrade type can change a spell of this kind (the fit table). Bounce and shard
  // amounts must not be negative.
  static bool UpgradeFits(SpellExecutorKind kind, SpellId spell, SpellUpgradeType type, float amount);

 private:
  SpellId Spell() const;
  // The kinds with impact and knockback: projectile, area, expansion, and the shock.
  bool HasImpact() const;
  double BaseImpact() const;
  double BaseKnockback() const;
  void AddBonus(SpellUpgradeType type, float amount);

  std::shared_ptr<const SpellDefinition> definition_;
  std::int32_t level_ = 1;
  RuntimeSpellBonuses bonuses_;
};

}  // namespace game
