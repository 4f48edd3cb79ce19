#pragma once
// The authored description of one spell. Abstract: exactly five final kinds derive from it
// (ProjectileSpellDefinition, AreaSpellDefinition, MovementSpellDefinition,
// CompetitiveSpellDefinition, ExpansionSpellDefinition). A spell's kind is the exact class of its
// definition and decides which executor runs it; within a kind, spells differ by StableId().
// Definitions are shared, immutable data: effective values a wizard casts with come from its
// RuntimeSpellState, which adds upgrades and clamps.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "game/spells/SpellEnums.h"

namespace engine {
class JsonReader;
}

namespace game {

// The fields every kind has, in declared order, with the class defaults.
struct SpellDefinitionFields {
  std::string spellId;      // the legacy text id ("force_orb")
  std::string displayName;  // shown to players
  float cooldown = 1.0f;    // base cooldown, seconds
  SpellInputMode inputMode = SpellInputMode::DirectionalDrag;
  float healthDamage = -1.0f;                    // negative, NaN or infinite: the kind's default
  game::SpellId stableId = game::SpellId::None;  // None: derived from spellId
};

class SpellDefinition {
 public:
  virtual ~SpellDefinition() = default;
  SpellDefinition(const SpellDefinition&) = delete;
  SpellDefinition& operator=(const SpellDefinition&) = delete;

  // An authored definition: {"kind": "Projectile" | "Area" | "Movement" | "Competitive" |
  // "Expansion", "spellId", "displayName", the optional common fields and the kind's own
  // fields}. Refuses unknown fields, out-of-range values, a spellId outside the legacy table, a
  // stableId that disagrees with the spellId, and a kind the spell is not authored as.
  static std::shared_ptr<SpellDefinition> FromJson(const nlohmann::json& doc, std::string& error);

  virtual SpellExecutorKind Kind() const = 0;

  // The legacy text id, as stored.
  const std::string& SpellId() const { return fields_.spellId; }
  // stableId when set, else the id the legacy text maps to. Every "which spell is this" test
  // goes through here.
  game::SpellId StableId() const;
  // "Fire Orb" for the primary spell whatever the asset says, else the authored name.
  std::string_view DisplayName() const;
  float Cooldown() const { return fields_.cooldown; }
  SpellInputMode InputMode() const { return fields_.inputMode; }
  // The authored health damage when it is finite and not negative, else the kind's default
  // (4 for projectiles, 2 for areas, 0 otherwise).
  float HealthDamage() const;
  const SpellDefinitionFields& Common() const { return fields_; }

  // The definition as kind T, or null. Kinds are final, so this is the exact-class test.
  template <class T>
  const T* As() const {
    return dynamic_cast<const T*>(this);
  }

 protected:
  explicit SpellDefinition(SpellDefinitionFields fields) : fields_(std::move(fields)) {}
  virtual float KindHealthDamage() const { return 0.0f; }

 private:
  SpellDefinitionFields fields_;
};

}  // namespace game
