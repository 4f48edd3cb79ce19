/*
 * Combines one shared, read-only spell definition with the bonuses gained from upgrades and works
 * out the spell's current numbers on request. Nothing is cached: a getter takes the authored
 * value, applies its bonus if it has one, and limits the result on the way out. Upgrades enter
 * through ApplyUpgrade, which refuses those that are used up, not finite or unsuited to the spell
 * before it touches a bonus or the level. Getters for a value that the spell's kind does not have
 * return zero.
 */
#include "game/spells/RuntimeSpellState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "game/spells/AreaSpellDefinition.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/ProjectileSpellDefinition.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {
namespace {

// Limits the stored bounce bonus and shard bonus alike. Three authored shards can thus reach 3 + 4
// = 7, the ceiling in ShardCount.
constexpr std::int32_t MaximumCountBonus = 4;

// Zero and negative input also gives 0. The upper test has to precede the cast, since converting a
// double beyond the range of float is undefined.
float PositiveFinite(double value) {
  if (!(value > 0.0)) return 0.0f;  // also NaN
  if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
  return static_cast<float>(value);
}

// NaN reads as the lower bound, so a broken value stays inert.
float Clamped(double value, double minimum, double maximum) {
  if (std::isnan(value)) return static_cast<float>(minimum);
  return static_cast<float>(std::clamp(value, minimum, maximum));
}

// Callers add in 64 bits, so a large authored count plus a bonus cannot overflow before it is
// clamped.
std::int32_t ClampedCount(std::int64_t value, std::int64_t minimum, std::int64_t maximum) {
  return static_cast<std::int32_t>(std::clamp(value, minimum, maximum));
}

float SumToFloatRange(float bonus, float amount) {
  // Two floats near FLT_MAX would add up to infinity in float. In double the sum stays finite and
  // can be brought back to the limit.
  const double sum = static_cast<double>(bonus) + static_cast<double>(amount);
  return static_cast<float>(std::clamp(sum, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Round half to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2), whatever the floating-point environment.
double RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  // Only an exact half gets here, and it goes to the even neighbour. For 3.5 the lower value is 3,
  // fmod leaves 1, and the result is 4; for -1.5 the lower value is -2, which is even and stays.
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::int32_t AddCount(std::int32_t bonus, float amount) {
  const double sum = static_cast<double>(bonus) + RoundHalfEven(static_cast<double>(amount));
  // Clamping before the cast keeps the conversion defined for huge amounts. A bonus of 3 and an
  // amount of 2.5 give 3 + 2 = 5, stored as 4; an amount of 0.4 rounds to 0 and adds nothing.
  return static_cast<std::int32_t>(std::clamp(sum, 0.0, static_cast<double>(MaximumCountBonus)));
}

// Electric shock is admitted by its id because BaseImpact and BaseKnockback give 0 for the other
// competitive spells.
bool IsAttackKind(SpellExecutorKind kind, SpellId spell) {
  return kind == SpellExecutorKind::Projectile || kind == SpellExecutorKind::Area ||
         kind == SpellExecutorKind::Expansion || spell == SpellId::ElectricShock;
}

}  // namespace

RuntimeSpellState::RuntimeSpellState(std::shared_ptr<const SpellDefinition> configuredDefinition)
    : definition_(std::move(configuredDefinition)) {}

SpellId RuntimeSpellState::Spell() const { return definition_ ? definition_->StableId() : SpellId::None; }

// Tries the concrete definition types in turn; a definition that matches none of them has no
// impact and gives 0.
double RuntimeSpellState::BaseImpact() const {
  if (!definition_) return 0.0;
  if (const auto* p = definition_->As<ProjectileSpellDefinition>()) return p->ImpactDamage();
  if (const auto* a = definition_->As<AreaSpellDefinition>()) return a->ImpactDamage();
  if (const auto* c = definition_->As<CompetitiveSpellDefinition>()) {
    return Spell() == SpellId::ElectricShock ? c->Impact() : 0.0;
  }
  if (const auto* e = definition_->As<ExpansionSpellDefinition>()) return e->Impact();
  return 0.0;
}

double RuntimeSpellState::BaseKnockback() const {
  if (!definition_) return 0.0;
  if (const auto* p = definition_->As<ProjectileSpellDefinition>()) return p->KnockbackForce();
  if (const auto* a = definition_->As<AreaSpellDefinition>()) return a->KnockbackForce();
  if (const auto* c = definition_->As<CompetitiveSpellDefinition>()) {
    return Spell() == SpellId::ElectricShock ? c->Knockback() : 0.0;
  }
  if (const auto* e = definition_->As<ExpansionSpellDefinition>()) return e->Knockback();
  return 0.0;
}

bool RuntimeSpellState::HasImpact() const {
  if (!definition_) return false;
  const SpellExecutorKind kind = definition_->Kind();
  return kind == SpellExecutorKind::Projectile || kind == SpellExecutorKind::Area ||
         kind == SpellExecutorKind::Expansion ||
         (kind == SpellExecutorKind::Competitive && Spell() == SpellId::ElectricShock);
}

float RuntimeSpellState::Impact() const {
  // The gate matters because the bonus is added, not multiplied: without it, a spell with no base
  // impact would report the bare bonus as its impact.
  return HasImpact() ? PositiveFinite(BaseImpact() + bonuses_.impactBonus) : 0.0f;
}

float RuntimeSpellState::Knockback() const {
  if (!HasImpact()) return 0.0f;
  // The bonus is a fraction, not a whole percentage: a base of 8 with 0.25 gives 8 * 1.25 = 10. A
  // bonus of -1 or less takes a positive base down to 0.
  return PositiveFinite(BaseKnockback() * (1.0 + static_cast<double>(bonuses_.knockbackPercentBonus)));
}

float RuntimeSpellState::Radius() const {
  if (!definition_) return 0.0f;
  if (const auto* a = definition_->As<AreaSpellDefinition>()) {
    return PositiveFinite(static_cast<double>(a->Radius()) + bonuses_.radiusBonus);
  }
  if (const auto* e = definition_->As<ExpansionSpellDefinition>()) {
    if (Spell() == SpellId::GravityWell)
      return PositiveFinite(static_cast<double>(e->FieldRadius()) + bonuses_.radiusBonus);
    // Only the meteor has a fixed ceiling here: 3 authored plus 1.5 gained is 4.5, returned as 4.
    // Area spells and the gravity well are limited only by PositiveFinite.
    if (Spell() == SpellId::Meteor)
      return Clamped(static_cast<double>(e->MeteorRadius()) + bonuses_.radiusBonus, 0.1, 4.0);
  }
  return 0.0f;
}

float RuntimeSpellState::ProjectileSpeed() const {
  if (!definition_) return 0.0f;
  if (const auto* p = definition_->As<ProjectileSpellDefinition>()) {
    return PositiveFinite(static_cast<double>(p->ProjectileSpeed()) + bonuses_.projectileSpeedBonus);
  }
  if (const auto* e = definition_->As<ExpansionSpellDefinition>()) {
    return PositiveFinite(static_cast<double>(e->ProjectileSpeed()) + bonuses_.projectileSpeedBonus);
  }
  return 0.0f;
}

float RuntimeSpellState::BlinkDistance() const {
  const auto* m = definition_ ? definition_->As<MovementSpellDefinition>() : nullptr;
  return m ? PositiveFinite(static_cast<double>(m->Distance()) + bonuses_.blinkDistanceBonus) : 0.0f;
}

float RuntimeSpellState::CastRange() const {
  const auto* e = definition_ ? definition_->As<ExpansionSpellDefinition>() : nullptr;
  // The lower bound of 0.1 holds even when negative bonuses outweigh the authored range; 0 is left
  // for definitions of another type.
  return e ? Clamped(static_cast<double>(e->CastRange()) + bonuses_.castRangeBonus, 0.1, 16.0) : 0.0f;
}

float RuntimeSpellState::ShieldDuration() const {
  const auto* c = definition_ ? definition_->As<CompetitiveSpellDefinition>() : nullptr;
  // Only the definition type is tested, so each competitive spell gets at least 0.1 here, and a
  // value above zero does not show that the spell is a shield. ShockRange and RewindSeconds work
  // the same way.
  return c ? Clamped(static_cast<double>(c->ShieldDuration()) + bonuses_.shieldDurationBonus, 0.1, 3.0) : 0.0f;
}

float RuntimeSpellState::ShockRange() const {
  const auto* c = definition_ ? definition_->As<CompetitiveSpellDefinition>() : nullptr;
  return c ? Clamped(static_cast<double>(c->ShockRange()) + bonuses_.shockRangeBonus, 0.1, 6.0) : 0.0f;
}

float RuntimeSpellState::RewindSeconds() const {
  const auto* c = definition_ ? definition_->As<CompetitiveSpellDefinition>() : nullptr;
  return c ? Clamped(static_cast<double>(c->RewindSeconds()) + bonuses_.rewindWindowBonus, 0.5, 6.0) : 0.0f;
}

float RuntimeSpellState::FieldDuration() const {
  const auto* e = definition_ ? definition_->As<ExpansionSpellDefinition>() : nullptr;
  return e ? Clamped(static_cast<double>(e->FieldDuration()) + bonuses_.fieldDurationBonus, 0.1, 6.0) : 0.0f;
}

float RuntimeSpellState::PullStrength() const {
  const auto* e = definition_ ? definition_->As<ExpansionSpellDefinition>() : nullptr;
  return e ? PositiveFinite(static_cast<double>(e->PullStrength()) *
                            (1.0 + static_cast<double>(bonuses_.pullStrengthPercentBonus)))
           : 0.0f;
}

std::int32_t RuntimeSpellState::MaximumBounces() const {
  const auto* e = definition_ ? definition_->As<ExpansionSpellDefinition>() : nullptr;
  // The total is limited as well as the bonus: 2 authored plus 4 gained is 6, returned as 4.
  return e ? ClampedCount(static_cast<std::int64_t>(e->MaximumBounces()) + bonuses_.maximumBounceBonus, 0, 4) : 0;
}

float RuntimeSpellState::BouncedKnockbackBonus() const {
  const auto* e = definition_ ? definition_->As<ExpansionSpellDefinition>() : nullptr;
  return e ? Clamped(e->BouncedKnockbackBonus(), 0.0, 0.5) : 0.0f;
}

std::int32_t RuntimeSpellState::ShardCount() const {
  const auto* e = definition_ ? definition_->As<ExpansionSpellDefinition>() : nullptr;
  if (!e || Spell() != SpellId::Splitter) return 0;
  // A splitter has at least three shards even when fewer are authored: 1 plus a bonus of 1 still
  // gives 3. CanApplyUpgrade tests this clamped total, not the bonus.
  return ClampedCount(static_cast<std::int64_t>(e->ShardCount()) + bonuses_.shardCountBonus, 3, 7);
}

bool RuntimeSpellState::PerfectReflectionUnlocked() const {
  return Spell() == SpellId::OrvelleShield && bonuses_.perfectReflectionUnlocked;
}

float RuntimeSpellState::Cooldown() const {
  if (!definition_) return 0.0f;
  // Reductions add up and do not compound: 0.1 and 0.15 make 0.25, leaving 0.75 of the authored
  // time unless the minimum multiplier is higher. That minimum sets how far stacking can go, and a
  // negative total lengthens the cooldown.
  const double multiplier = std::max(static_cast<double>(MinimumCooldownMultiplier),
                                     1.0 - static_cast<double>(bonuses_.cooldownReductionPercent));
  return PositiveFinite(multiplier * static_cast<double>(definition_->Cooldown()));
}

float RuntimeSpellState::HealthDamage() const {
  // There is no early return for a missing definition: the base is then 0, and so is any gain,
  // because CanApplyUpgrade refuses upgrades without a definition.
  const double base = definition_ ? static_cast<double>(definition_->HealthDamage()) : 0.0;
  return PositiveFinite(base + bonuses_.healthDamageBonus);
}

bool RuntimeSpellState::CanApplyUpgrade(const SpellUpgradeDefinition* upgrade) const {
  if (!upgrade || !definition_) return false;
  switch (upgrade->UpgradeType()) {
    case SpellUpgradeType::ShardCount:
      // Asks only whether there is room left. For a spell other than the splitter the count is 0
      // and this passes; UpgradeFits is what turns the upgrade down.
      return ShardCount() < 7;
    case SpellUpgradeType::PerfectReflection:
      return !bonuses_.perfectReflectionUnlocked;
    default:
      return true;
  }
}

// Reads no bonuses or level: the answer depends on the four arguments alone, and the amount
// matters only for the two count upgrades.
bool RuntimeSpellState::UpgradeFits(SpellExecutorKind kind, SpellId spell, SpellUpgradeType type, float amount) {
  switch (type) {
    case SpellUpgradeType::Impact:
    case SpellUpgradeType::KnockbackPercent:
      return IsAttackKind(kind, spell);
    case SpellUpgradeType::CooldownReductionPercent:
      return true;
    case SpellUpgradeType::ProjectileSpeed:
      return kind == SpellExecutorKind::Projectile || kind == SpellExecutorKind::Expansion;
    case SpellUpgradeType::Radius:
      return kind == SpellExecutorKind::Area ||
             (kind == SpellExecutorKind::Expansion && (spell == SpellId::GravityWell || spell == SpellId::Meteor));
    case SpellUpgradeType::BlinkDistance:
      return kind == SpellExecutorKind::Movement;
    case SpellUpgradeType::ShieldDuration:
    case SpellUpgradeType::PerfectReflection:
      return spell == SpellId::OrvelleShield;
    case SpellUpgradeType::ShockRange:
      return spell == SpellId::ElectricShock;
    case SpellUpgradeType::HealthDamage:
      return spell == SpellId::ElectricShock || spell == SpellId::Splitter || spell == SpellId::Meteor;
    case SpellUpgradeType::RewindWindow:
      return spell == SpellId::TimeRewind;
    case SpellUpgradeType::FieldDuration:
    case SpellUpgradeType::PullStrength:
      return spell == SpellId::GravityWell;
    case SpellUpgradeType::CastRange:
      return kind == SpellExecutorKind::Expansion;
    case SpellUpgradeType::MaximumBounces:
      // A negative count is refused because AddCount would take away bounces already gained. NaN
      // would pass this negated test, so ApplyUpgrade has to reject it beforehand.
      return spell == SpellId::RicochetOrb && !(amount < 0.0f);
    case SpellUpgradeType::ShardCount:
      return spell == SpellId::Splitter && !(amount < 0.0f);
  }
  // A type without a case above ends up here and fits no spell.
  return false;
}

bool RuntimeSpellState::ApplyUpgrade(const SpellUpgradeDefinition* upgrade) {
  // This has to come first, as it rejects a null upgrade and a missing definition, both of which
  // are dereferenced below. Every refusal precedes AddBonus, so a false result leaves the state
  // unchanged.
  if (!CanApplyUpgrade(upgrade)) return false;
  const float amount = upgrade->Amount();
  // std::clamp lets NaN through, so a single NaN amount would stay in a float bonus through all
  // later additions until Reset.
  if (!std::isfinite(amount)) return false;
  if (!UpgradeFits(definition_->Kind(), Spell(), upgrade->UpgradeType(), amount)) return false;
  AddBonus(upgrade->UpgradeType(), amount);
  // The level counts accepted upgrades, even one whose amount changes nothing. It stops at the
  // maximum because signed overflow is undefined.
  if (level_ < std::numeric_limits<std::int32_t>::max()) ++level_;
  return true;
}

void RuntimeSpellState::AddBonus(SpellUpgradeType type, float amount) {
  RuntimeSpellBonuses& b = bonuses_;
  switch (type) {
    case SpellUpgradeType::Impact:
      // Float bonuses are stored without the getters' limits. A cast range bonus may stand far
      // above 16 while CastRange returns 16, and a later negative upgrade then has to use up the
      // excess before the range drops.
      b.impactBonus = SumToFloatRange(b.impactBonus, amount);
      break;
    case SpellUpgradeType::KnockbackPercent:
      b.knockbackPercentBonus = SumToFloatRange(b.knockbackPercentBonus, amount);
      break;
    case SpellUpgradeType::CooldownReductionPercent:
      b.cooldownReductionPercent = SumToFloatRange(b.cooldownReductionPercent, amount);
      break;
    case SpellUpgradeType::ProjectileSpeed:
      b.projectileSpeedBonus = SumToFloatRange(b.projectileSpeedBonus, amount);
      break;
    case SpellUpgradeType::Radius:
      b.radiusBonus = SumToFloatRange(b.radiusBonus, amount);
      break;
    case SpellUpgradeType::BlinkDistance:
      b.blinkDistanceBonus = SumToFloatRange(b.blinkDistanceBonus, amount);
      break;
    case SpellUpgradeType::ShieldDuration:
      b.shieldDurationBonus = SumToFloatRange(b.shieldDurationBonus, amount);
      break;
    case SpellUpgradeType::ShockRange:
      b.shockRangeBonus = SumToFloatRange(b.shockRangeBonus, amount);
      break;
    case SpellUpgradeType::HealthDamage:
      b.healthDamageBonus = SumToFloatRange(b.healthDamageBonus, amount);
      break;
    case SpellUpgradeType::RewindWindow:
      b.rewindWindowBonus = SumToFloatRange(b.rewindWindowBonus, amount);
      break;
    case SpellUpgradeType::FieldDuration:
      b.fieldDurationBonus = SumToFloatRange(b.fieldDurationBonus, amount);
      break;
    case SpellUpgradeType::PullStrength:
      b.pullStrengthPercentBonus = SumToFloatRange(b.pullStrengthPercentBonus, amount);
      break;
    case SpellUpgradeType::CastRange:
      b.castRangeBonus = SumToFloatRange(b.castRangeBonus, amount);
      break;
    case SpellUpgradeType::MaximumBounces:
      // Counts are limited when stored, unlike the float bonuses, so no excess builds up behind
      // the cap.
      b.maximumBounceBonus = AddCount(b.maximumBounceBonus, amount);
      break;
    case SpellUpgradeType::PerfectReflection:
      // The amount plays no part here; the switch stays on until Reset, and CanApplyUpgrade
      // refuses a second unlock.
      b.perfectReflectionUnlocked = true;
      break;
    case SpellUpgradeType::ShardCount:
      b.shardCountBonus = AddCount(b.shardCountBonus, amount);
      break;
  }
}

void RuntimeSpellState::Reset() {
  level_ = 1;
  // The definition is kept, so the same spell starts over. Assigning a fresh struct covers each
  // bonus, including fields added to it later.
  bonuses_ = RuntimeSpellBonuses{};
}

}  // namespace game
