#pragma once
// The primary spell's kind ("Fire Orb"): a projectile flown by the projectile executor.
#include "game/spells/SpellDefinition.h"

namespace game {

struct ProjectileSpellFields {
  float projectileSpeed = 10.0f;    // units per second
  float projectileLifetime = 4.0f;  // seconds before it expires
  float spawnOffset = 1.0f;         // ahead of the spawn point; the executor never uses less than 1.15
  float impactDamage = 10.0f;       // impact added per hit
  float knockbackForce = 8.0f;      // base knockback
};

class ProjectileSpellDefinition final : public SpellDefinition {
 public:
  explicit ProjectileSpellDefinition(SpellDefinitionFields common, ProjectileSpellFields own = {})
      : SpellDefinition(std::move(common)), own_(own) {}
  static std::shared_ptr<ProjectileSpellDefinition> Read(engine::JsonReader& reader, SpellDefinitionFields common);

  SpellExecutorKind Kind() const override { return SpellExecutorKind::Projectile; }
  float ProjectileSpeed() const { return own_.projectileSpeed; }
  float ProjectileLifetime() const { return own_.projectileLifetime; }
  float SpawnOffset() const { return own_.spawnOffset; }
  float ImpactDamage() const { return own_.impactDamage; }
  float KnockbackForce() const { return own_.knockbackForce; }
  const ProjectileSpellFields& Own() const { return own_; }

 protected:
  float KindHealthDamage() const override;

 private:
  ProjectileSpellFields own_;
};

}  // namespace game
