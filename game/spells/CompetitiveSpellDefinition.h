#pragma once
// Shield, electric shock and time rewind: handed to the gameplay authority, which carries them
// out itself. One kind serves all three; StableId() tells them apart, and each reads only the
// fields of its own spell.
#include "game/spells/SpellDefinition.h"

namespace game {

struct CompetitiveSpellFields {
  float shieldDuration = 1.0f;   // shield seconds
  float shockRange = 3.5f;       // shock reach
  float shockHalfAngle = 35.0f;  // half-angle of the shock cone, degrees
  float impact = 12.0f;          // impact of a shock hit (ElectricShock only)
  float knockback = 5.0f;        // knockback of a shock hit (ElectricShock only)
  float rewindSeconds = 3.0f;    // how far back the rewind reaches
};

class CompetitiveSpellDefinition final : public SpellDefinition {
 public:
  explicit CompetitiveSpellDefinition(SpellDefinitionFields common, CompetitiveSpellFields own = {})
      : SpellDefinition(std::move(common)), own_(own) {}
  static std::shared_ptr<CompetitiveSpellDefinition> Read(engine::JsonReader& reader, SpellDefinitionFields common);

  SpellExecutorKind Kind() const override { return SpellExecutorKind::Competitive; }
  float ShieldDuration() const { return own_.shieldDuration; }
  float ShockRange() const { return own_.shockRange; }
  float ShockHalfAngle() const { return own_.shockHalfAngle; }
  float Impact() const { return own_.impact; }
  float Knockback() const { return own_.knockback; }
  float RewindSeconds() const { return own_.rewindSeconds; }
  const CompetitiveSpellFields& Own() const { return own_; }

 private:
  CompetitiveSpellFields own_;
};

}  // namespace game
