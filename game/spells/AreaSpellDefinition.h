#pragma once
// A burst around the caster (Repulse), carried out by the area executor.
#include "game/spells/SpellDefinition.h"

namespace game {

struct AreaSpellFields {
  float radius = 3.5f;
  float impactDamage = 15.0f;    // impact per target
  float knockbackForce = 12.0f;  // base knockback
};

class AreaSpellDefinition final : public SpellDefinition {
 public:
  explicit AreaSpellDefinition(SpellDefinitionFields common, AreaSpellFields own = {})
      : SpellDefinition(std::move(common)), own_(own) {}
  static std::shared_ptr<AreaSpellDefinition> Read(engine::JsonReader& reader, SpellDefinitionFields common);

  SpellExecutorKind Kind() const override { return SpellExecutorKind::Area; }
  float Radius() const { return own_.radius; }
  float ImpactDamage() const { return own_.impactDamage; }
  float KnockbackForce() const { return own_.knockbackForce; }
  const AreaSpellFields& Own() const { return own_; }

 protected:
  float KindHealthDamage() const override;

 private:
  AreaSpellFields own_;
};

}  // namespace game
