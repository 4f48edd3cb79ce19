/*
 * Turns the authored JSON into a catalog, settles which catalog a world plays with, and checks or
 * completes loadouts against it. FromJson passes the items one by one through ReadEntry, which
 * keeps an entry, leaves it out or refuses the document, and then checks the surviving list as a
 * whole. Load takes that result from the world's resources, falls back on the built-in catalog
 * when it is absent or too small, and remembers the decision in the world. TryValidate and Repair
 * work on the finished entries, whose order decides how gaps are filled.
 */
#include "game/spells/SpellCatalog.h"

#include <algorithm>
#include <array>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/spells/BuiltInSpells.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {
namespace {

// Matches the three ids a PlayerLoadout is built from. The shortfall message in
// CanFillDefaultLoadouts spells out the same 3, so the two have to change together.
constexpr int SecondaryCount = 3;

bool Contains(std::span<const SpellId> ids, SpellId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// `out` is written only once the whole list has parsed, so an absent or bad field leaves the
// entry's default tags. An empty list is accepted and sets None.
void ReadTags(engine::JsonReader& reader, SpellTags& out) {
  const nlohmann::json* raw = reader.Raw("tags");
  if (!raw) return;
  if (!raw->is_array()) return reader.FailField("tags", "must be a list of tag names");
  SpellTags tags = SpellTags::None;
  for (const auto& item : *raw) {
    SpellTags tag{};
    if (!item.is_string() || !TryParse(item.get<std::string>(), tag)) {
      return reader.FailField("tags", "holds an unknown tag " + engine::JsonReader::Shown(item));
    }
    tags = tags | tag;
  }
  out = tags;
}

// Takes one name or a list whose modes are combined. An empty list is refused, unlike for tags,
// because the entry would then be offered in no mode. An absent field keeps the entry's default.
void ReadModes(engine::JsonReader& reader, SpellModes& out) {
  const nlohmann::json* raw = reader.Raw("modes");
  if (!raw) return;
  SpellModes mode{};
  if (raw->is_string()) {
    if (!TryParse(raw->get<std::string>(), mode))
      return reader.FailField("modes", "has the unknown value " + engine::JsonReader::Shown(*raw));
    out = mode;
    return;
  }
  if (!raw->is_array() || raw->empty()) return reader.FailField("modes", "must be a mode name or a list of them");
  SpellModes modes{};
  for (const auto& item : *raw) {
    if (!item.is_string() || !TryParse(item.get<std::string>(), mode)) {
      return reader.FailField("modes", "holds an unknown mode " + engine::JsonReader::Shown(item));
    }
    modes = modes | mode;
  }
  out = modes;
}

// The definition of an entry, or null with `problem` set: a resource name resolved through
// `resolver`, or the definition inline.
std::shared_ptr<const SpellDefinition> ResolveDefinition(const nlohmann::json& raw,
                                                         const SpellCatalog::DefinitionResolver& resolver,
                                                         std::string& problem) {
  std::string error;
  if (raw.is_object()) {
    auto definition = SpellDefinition::FromJson(raw, error);
    if (!definition) problem = "is invalid: " + error;
    return definition;
  }
  // `raw` must be a string by now, which ReadEntry has checked; get would throw on any other type.
  const std::string name = raw.get<std::string>();
  std::shared_ptr<const SpellDefinition> definition = resolver ? resolver(name, error) : nullptr;
  // An empty resolver fails each named definition with this reason, while inline definitions above
  // still work.
  if (!resolver) error = "no resources to load it from";
  if (!definition) problem = engine::JsonReader::Quote(name) + " could not be loaded: " + error;
  return definition;
}

// The entry must describe the spell it names, in the kind its executor runs.
void CheckEntry(const SpellCatalogEntry& entry, engine::JsonReader& reader, bool executorGiven) {
  if (!reader.Ok()) return;
  if (entry.definition->StableId() != entry.id) {
    return reader.FailField("definition",
                            "is the spell " + ToString(entry.definition->StableId()) + ", not " + ToString(entry.id));
  }
  const auto expected = ExpectedExecutorKind(entry.id);
  // A spell without an expected kind may be of any kind.
  if (expected && entry.definition->Kind() != *expected) {
    return reader.FailField("definition", std::string("is of kind ") + ToString(entry.definition->Kind()) + ", but " +
                                              ToString(entry.id) + " must be " + ToString(*expected));
  }
  // Compared only when the document named an executor; otherwise ReadEntry has already copied the
  // definition's kind into the entry.
  if (executorGiven && entry.executor != entry.definition->Kind()) {
    reader.FailField("executor", std::string(ToString(entry.executor)) + " disagrees with the definition's kind " +
                                     ToString(entry.definition->Kind()));
  }
}

// Runs before the reader has checked anything, so it tests the types itself and falls back on the
// bare index. The item at index 2 with id "Blink" gives "SpellCatalog entry 2 (Blink)".
std::string EntryContext(const nlohmann::json& item, std::size_t index) {
  std::string context = "SpellCatalog entry " + std::to_string(index);
  if (item.is_object()) {
    if (auto it = item.find("id"); it != item.end() && it->is_string()) {
      context += " (" + engine::EscapeLogText(it->get<std::string>()) + ")";
    }
  }
  return context;
}

enum class EntryRead { Kept, LeftOut, Refused };

// An entry whose own fields are bad refuses the catalog; one whose definition cannot be loaded
// (a missing, truncated or invalid spell file) is left out, `error` saying why.
EntryRead ReadEntry(const nlohmann::json& item, std::size_t index, const SpellCatalog::DefinitionResolver& resolver,
                    SpellCatalogEntry& entry, std::string& error) {
  engine::JsonReader reader(item, EntryContext(item, index));
  reader.Name("id", entry.id, true);
  if (reader.Ok() && entry.id == SpellId::None) reader.FailField("id", "must name a spell, not None");
  const nlohmann::json* definition = reader.Raw("definition");
  if (reader.Ok() && !definition) reader.FailField("definition", "is missing");
  // The Ok() test also guards the pointer: a missing definition has just been reported as a
  // failure, so the null is not dereferenced.
  if (reader.Ok() && !definition->is_string() && !definition->is_object()) {
    reader.FailField("definition", "must be a resource name or a definition object");
  }
  reader.Text("icon", entry.icon);
  ReadTags(reader, entry.tags);
  ReadModes(reader, entry.modes);
  reader.Bool("enabled", entry.enabled);
  reader.Bool("selectable", entry.selectable);
  // Noted separately because entry.executor holds a value either way, and an authored one could
  // not be told from the default.
  const bool executorGiven = reader.Has("executor");
  reader.Name("executor", entry.executor);
  // Bad fields end the read before any spell file is loaded, which keeps Refused apart from the
  // LeftOut result below.
  if (!reader.Finish(error)) return EntryRead::Refused;

  std::string problem;
  entry.definition = ResolveDefinition(*definition, resolver, problem);
  if (!entry.definition) {
    // Recorded through the reader so that the message carries the entry's context; the caller logs
    // it instead of failing.
    reader.FailField("definition", problem);
    error = reader.Error();
    return EntryRead::LeftOut;
  }
  if (!executorGiven) entry.executor = entry.definition->Kind();
  CheckEntry(entry, reader, executorGiven);
  return reader.Finish(error) ? EntryRead::Kept : EntryRead::Refused;
}

// `ids` are those of every entry read, so messages give the entry's place in the file.
bool CheckCatalog(const std::vector<SpellCatalogEntry>& entries, const std::vector<SpellId>& ids,
                  std::string& error) {
  // Sees only the kept entries, so a FireOrb whose definition could not be loaded counts as absent
  // and refuses the catalog.
  const auto primary =
      std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.id == SpellId::FireOrb; });
  if (primary == entries.end()) {
    error = "SpellCatalog: no entry for FireOrb, the primary spell of every loadout";
    return false;
  }
  if (!primary->enabled || primary->modes != SpellModes::Both) {
    // The position comes from `ids` because left-out entries shift `entries`. If item 0 was left
    // out and FireOrb is item 1, it sits at entries[0], but the message says 1.
    error = "SpellCatalog entry " + std::to_string(std::find(ids.begin(), ids.end(), SpellId::FireOrb) - ids.begin()) +
            " (FireOrb): the primary spell must be enabled and offered in both modes";
    return false;
  }
  return true;
}

// Ids are unique across every entry read, left out or not: a duplicate is an authoring mistake
// even when one of the two is broken.
bool CheckUnique(const std::vector<SpellId>& ids, std::size_t index, std::string& error) {
  // Looking only at earlier ids is enough, since FromJson calls this after each new id.
  for (std::size_t j = 0; j < index; ++j) {
    if (ids[j] == ids[index]) {
      error = "SpellCatalog entry " + std::to_string(index) + " (" + ToString(ids[index]) +
              "): duplicate id, already used by entry " + std::to_string(j);
      return false;
    }
  }
  return true;
}

// What the world's Load() settled on, so the choice (and its error) is made once per document.
struct LoadedSpellCatalog {
  // Needed beside the pointers: a failed load leaves `authored` null, which would otherwise look
  // the same as no decision yet.
  bool decided = false;
  std::shared_ptr<const SpellCatalog> authored;
  std::shared_ptr<const SpellCatalog> used;
};

}  // namespace

std::shared_ptr<const SpellCatalog> SpellCatalog::Load() { return Load(engine::World::Current()); }

std::shared_ptr<const SpellCatalog> SpellCatalog::Load(engine::World& world) {
  // Definitions resolve through the current world, so make sure it is this one.
  engine::World::Scope scope(world);
  std::shared_ptr<const SpellCatalog> authored = world.GetResources().Load<SpellCatalog>(ResourceName);
  LoadedSpellCatalog& loaded = world.Slot<LoadedSpellCatalog>();
  // The same authored pointer means the earlier decision stands and nothing is logged again. A
  // different pointer, as after a reload, is judged afresh.
  if (loaded.decided && loaded.authored == authored) return loaded.used;
  // Starts from the authored catalog as the one in use; the two branches below replace it when it
  // is missing or falls short.
  loaded = {true, authored, authored};
  std::string shortfall;
  if (!authored) {
    engine::Log::Error("SpellCatalog could not be loaded; using the built-in catalog");
    loaded.used = BuiltIn();
  } else if (!authored->CanFillDefaultLoadouts(&shortfall)) {
    engine::Log::Error("SpellCatalog " + shortfall + "; using the built-in catalog");
    loaded.used = BuiltIn();
  }
  return loaded.used;
}

// Makes a new object on each call and skips the checks of FromJson. Load stores the one it gets,
// so a world keeps the same pointer between calls.
std::shared_ptr<const SpellCatalog> SpellCatalog::BuiltIn() {
  auto catalog = std::make_shared<SpellCatalog>(BuiltInSpellEntries());
  catalog->builtIn_ = true;
  return catalog;
}

// Stops at the first mode that falls short, so the message names just that one. With FireOrb
// available and two candidates it ends in "(Fire Orb and 2 of 3 secondary spells)". This catches a
// catalog that parsed but lost too many entries to broken spell files.
bool SpellCatalog::CanFillDefaultLoadouts(std::string* shortfall) const {
  for (const GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    const SpellCatalogEntry* primary = Find(SpellId::FireOrb);
    const int secondaries = SelectableCount(mode);
    if (primary && primary->Available(mode) && secondaries >= SecondaryCount) continue;
    if (shortfall) {
      *shortfall = "cannot fill the default loadout of " + std::string(ToString(mode)) + " (Fire Orb " +
                   (primary && primary->Available(mode) ? "and " : "missing, ") + std::to_string(secondaries) +
                   " of 3 secondary spells)";
    }
    return false;
  }
  return true;
}

SpellCatalog::DefinitionResolver SpellCatalog::ResolverFor(engine::Resources& resources) {
  // Holds the resources by reference, so the resolver must not outlive them.
  return [&resources](const std::string& name, std::string& error) -> std::shared_ptr<const SpellDefinition> {
    auto doc = resources.LoadJson(name, &error);
    if (!doc) return nullptr;
    return SpellDefinition::FromJson(*doc, error);
  };
}

// Without a current world the resolver is empty, so only entries with inline definitions can be
// kept.
std::shared_ptr<SpellCatalog> SpellCatalog::FromJson(const nlohmann::json& doc, std::string& error) {
  engine::World* world = engine::World::CurrentOrNull();
  return FromJson(doc, error, world ? ResolverFor(world->GetResources()) : DefinitionResolver{});
}

std::shared_ptr<SpellCatalog> SpellCatalog::FromJson(const nlohmann::json& doc, std::string& error,
                                                     const DefinitionResolver& resolver) {
  engine::JsonReader reader(doc, "SpellCatalog");
  const nlohmann::json* items = reader.Raw("entries");
  if (reader.Ok() && (!items || !items->is_array())) reader.FailField("entries", "must be a list of entries");
  // Past this point `items` is known to be a list, so the loop can use it without further checks.
  if (!reader.Finish(error)) return nullptr;
  std::vector<SpellCatalogEntry> entries;
  std::vector<SpellId> ids;
  entries.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    SpellCatalogEntry entry;
    const EntryRead read = ReadEntry((*items)[i], i, resolver, entry, error);
    if (read == EntryRead::Refused) return nullptr;
    // Added before the LeftOut test, so a broken entry still claims its id and keeps the indices
    // in `ids` equal to those in the document.
    ids.push_back(entry.id);
    if (!CheckUnique(ids, i, error)) return nullptr;
    if (read == EntryRead::LeftOut) {
      engine::Log::Error(error + "; the entry is left out");
      // Cleared so that a successful read does not hand the caller the message of an entry that
      // was merely left out.
      error.clear();
      continue;
    }
    entries.push_back(std::move(entry));
  }
  if (!CheckCatalog(entries, ids, error)) return nullptr;
  return std::make_shared<SpellCatalog>(std::move(entries));
}

const SpellCatalogEntry* SpellCatalog::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &entries_[static_cast<std::size_t>(index)];
}

// FromJson guarantees unique ids, but the constructor and Configure take any list; with duplicates
// the earlier entry hides the later one.
const SpellCatalogEntry* SpellCatalog::Find(SpellId id) const {
  if (id == SpellId::None) return nullptr;
  for (const auto& entry : entries_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

SpellId SpellCatalog::FromLegacy(std::string_view text) { return SpellIdFromLegacy(text); }
SpellId SpellCatalog::FromLegacy(const char* text) { return SpellIdFromLegacy(text); }

int SpellCatalog::SelectableCount(GameMode mode) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [mode](const auto& entry) { return entry.IsSecondaryCandidate(mode); }));
}

bool SpellCatalog::IsValidSecondary(SpellId id, GameMode mode) const {
  // FireOrb is the primary of every loadout, so it is refused here even if its entry is marked
  // selectable.
  if (id == SpellId::FireOrb) return false;
  const SpellCatalogEntry* entry = Find(id);
  return entry && entry->selectable && entry->Available(mode);
}

bool SpellCatalog::TryValidate(std::span<const SpellId> secondary, GameMode mode, PlayerLoadout& result) const {
  // Cleared first, so each false return leaves an all-None loadout.
  result = PlayerLoadout();
  if (secondary.size() != SecondaryCount) return false;
  const SpellCatalogEntry* primary = Find(SpellId::FireOrb);
  if (!primary || !primary->Available(mode)) return false;
  // With five candidates min(3, 5) asks for three ids. With two it asks for two, so a choice such
  // as Blink, None, Repulse passes if both are valid, while one id and two Nones fails.
  const int needed = std::min(SecondaryCount, SelectableCount(mode));
  std::array<SpellId, SecondaryCount> seen{};
  int distinct = 0;
  for (const SpellId id : secondary) {
    if (id == SpellId::None) continue;
    // The span covers only the ids accepted so far, not the unused rest of the array.
    if (!IsValidSecondary(id, mode) || Contains(std::span(seen.data(), distinct), id)) return false;
    seen[static_cast<std::size_t>(distinct++)] = id;
  }
  if (distinct != needed) return false;
  // Built from the request, not from `seen`, so a None stays in the position where the player left
  // it.
  result = PlayerLoadout(secondary[0], secondary[1], secondary[2]);
  return true;
}

PlayerLoadout SpellCatalog::Repair(std::span<const SpellId> preference, GameMode mode) const {
  std::array<SpellId, SecondaryCount> chosen{SpellId::None, SpellId::None, SpellId::None};
  // A rejected id leaves a gap at its own index, so later preferences do not move up. Blink,
  // Blink, FireOrb becomes Blink, None, None: the second Blink is a repeat and FireOrb is no
  // secondary.
  for (std::size_t i = 0; i < chosen.size() && i < preference.size(); ++i) {
    const SpellId id = preference[i];
    if (IsValidSecondary(id, mode) && !Contains(chosen, id)) chosen[i] = id;
  }
  // Each gap searches from the start of the catalog and skips what is already chosen, including
  // picks made for earlier gaps. If the candidates are Repulse, Blink and ElectricShock in that
  // order, Blink, None, None becomes Blink, Repulse, ElectricShock. When the candidates run out,
  // the remaining slots stay None.
  for (SpellId& slot : chosen) {
    if (slot != SpellId::None) continue;
    for (const auto& entry : entries_) {
      if (entry.IsSecondaryCandidate(mode) && !Contains(chosen, entry.id)) {
        slot = entry.id;
        break;
      }
    }
  }
  return PlayerLoadout(chosen[0], chosen[1], chosen[2]);
}

}  // namespace game
