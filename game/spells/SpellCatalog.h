#pragma once
// The authored list of spells a loadout can hold (resource "SpellCatalog"), in the order the
// pickers list them and gaps in a loadout are filled. Answers lookups by SpellId and legacy text
// id, and validates and repairs a player's choice of three secondary spells for a mode.
//
// Authored form:
//   {"entries": [{"id": "FireOrb", "definition": "Spells/FireOrb", "icon": "...",
//                 "tags": ["Attack", ...], "modes": "Both" | "Survival" | "Sudden" | [...],
//                 "enabled": true, "selectable": true, "executor": "Projectile"}, ...]}
// "definition" is a resource name (a SpellDefinition document) or the definition inline.
// Loading refuses the whole catalog, naming the entry: a missing or bad field, an unknown field, a
// duplicate id, a definition whose StableId differs from the entry's id or whose kind is wrong for
// the spell, an executor that disagrees with the definition's kind, and a catalog without an
// enabled FireOrb offered in both modes (no loadout could validate). An entry whose definition
// cannot be loaded (a missing, truncated or invalid spell file) is only left out, with an error
// naming the entry, the file and the field.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/contracts/GameMode.h"
#include "game/spells/PlayerLoadout.h"
#include "game/spells/SpellCatalogEntry.h"

namespace engine {
class Resources;
class World;
}  // namespace engine

namespace game {

class SpellCatalog {
 public:
  static constexpr std::string_view ResourceName = "SpellCatalog";
  // Turns a definition's resource name into the definition, or null with `error` set.
  using DefinitionResolver =
      std::function<std::shared_ptr<const SpellDefinition>(const std::string& name, std::string& error)>;

  SpellCatalog() = default;
  explicit SpellCatalog(std::vector<SpellCatalogEntry> entries) : entries_(std::move(entries)) {}

  // The catalog of the current world (or the given one); never null. When the authored one is
  // missing or refused, or what is left of it cannot fill the default loadout of every mode, an
  // error is logged (once per world) and the built-in catalog is used, so a match can always be
  // played. Cached by the world's resources.
  static std::shared_ptr<const SpellCatalog> Load();
  static std::shared_ptr<const SpellCatalog> Load(engine::World& world);
  // Fire Orb, Repulse, Blink and Orvelle Shield in both modes (BuiltInSpells.h).
  static std::shared_ptr<const SpellCatalog> BuiltIn();
  // The authored form, read from parsed JSON (entries left out are logged as errors).
  // Definition names resolve through the current world's resources.
  static std::shared_ptr<SpellCatalog> FromJson(const nlohmann::json& doc, std::string& error);
  static std::shared_ptr<SpellCatalog> FromJson(const nlohmann::json& doc, std::string& error,
                                                const DefinitionResolver& resolver);
  static DefinitionResolver ResolverFor(engine::Resources& resources);

  int Count() const { return static_cast<int>(entries_.size()); }
  // Null when the index is outside 0..Count-1.
  const SpellCatalogEntry* At(int index) const;
  // The first entry with this id; null for None or when none has it.
  const SpellCatalogEntry* Find(SpellId id) const;
  const std::vector<SpellCatalogEntry>& Entries() const { return entries_; }

  static SpellId FromLegacy(std::string_view text);
  static SpellId FromLegacy(const char* text);

  // Entries that can be chosen as a secondary spell in the mode.
  int SelectableCount(GameMode mode) const;
  // Checks exactly three requested ids. With three or more candidates in the mode all three must
  // be distinct valid secondaries; with fewer, exactly that many distinct valid ids must appear
  // and the other positions must be None. True with the ids in requested order; false with an
  // all-None result.
  bool TryValidate(std::span<const SpellId> secondary, GameMode mode, PlayerLoadout& result) const;
  // Keeps each preferred id that is valid and not yet used in its position, then fills the gaps
  // with the first unused candidates in catalog order. An empty (or short) preference gives the
  // default loadout.
  PlayerLoadout Repair(std::span<const SpellId> preference, GameMode mode) const;
  PlayerLoadout DefaultLoadout(GameMode mode) const { return Repair({}, mode); }

  void Configure(std::vector<SpellCatalogEntry> entries) { entries_ = std::move(entries); }

  // Whether every mode offers an available FireOrb and at least three secondary candidates, so
  // that the default loadout is full; otherwise `shortfall` (when given) says what is missing.
  bool CanFillDefaultLoadouts(std::string* shortfall = nullptr) const;
  // True for the catalog BuiltIn() makes.
  bool IsBuiltIn() const { return builtIn_; }

 private:
  bool IsValidSecondary(SpellId id, GameMode mode) const;
  std::vector<SpellCatalogEntry> entries_;
  bool builtIn_ = false;
};

}  // namespace game
