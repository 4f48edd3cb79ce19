/*
 * Turns the stored text into a loadout and back: the text is split into three ids, the catalog
 * repairs them for a mode, and the result is returned, written back or packed as bytes. The
 * overloads without a Prefs take the current world's store and forward to the ones that do the
 * work. Load is Read followed by a save, while ConnectionPayload parses and repairs in the same
 * way without saving. ValidateConnection serves the receiving side and touches no store.
 */
#include "game/spells/LoadoutPreference.h"

#include <charconv>

#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/spells/SpellCatalog.h"

namespace game {
namespace {

// The result is a view into the caller's text and must not outlive it. Text of nothing but white
// space gives an empty view.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

// A decimal integer (optional sign) from 0 to 255.
bool TryParseId(std::string_view part, SpellId& id) {
  part = Trim(part);
  // from_chars accepts a minus sign but no plus, so one leading plus is dropped here. "+7" reads
  // as 7, while "+-7" becomes -7 and fails the range test below.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return false;
  long long value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The end test refuses trailing characters: "3x" parses as 3 but stops before the x. A number
  // too large for long long sets ec. The range test comes before the cast, so 256 is refused
  // rather than converted.
  if (ec != std::errc() || end != part.data() + part.size() || value < 0 || value > 255) return false;
  id = static_cast<SpellId>(value);
  return true;
}

std::array<SpellId, 3> StoredIds(const engine::Prefs& prefs) {
  return LoadoutPreference::ParseIds(prefs.GetString(LoadoutPreference::Key));
}

}  // namespace

std::array<SpellId, 3> LoadoutPreference::ParseIds(std::string_view text) {
  std::array<SpellId, 3> ids{SpellId::None, SpellId::None, SpellId::None};
  std::size_t start = 0;
  // start may equal text.size(), which is how a trailing comma yields one last empty part. "2,,7"
  // gives 2, None, 7, and for "2,3,7,9" the loop ends before it reads the 9.
  for (std::size_t position = 0; position < ids.size() && start <= text.size(); ++position) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    SpellId id = SpellId::None;
    if (TryParseId(part, id)) ids[position] = id;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return ids;
}

std::string LoadoutPreference::Format(const PlayerLoadout& choices) {
  const auto bytes = choices.ToBytes();
  return std::to_string(bytes[0]) + "," + std::to_string(bytes[1]) + "," + std::to_string(bytes[2]);
}

PlayerLoadout LoadoutPreference::Load(const SpellCatalog& catalog, GameMode mode) {
  return Load(engine::World::Current().GetPrefs(), catalog, mode);
}

PlayerLoadout LoadoutPreference::Load(engine::Prefs& prefs, const SpellCatalog& catalog, GameMode mode) {
  const PlayerLoadout result = Read(prefs, catalog, mode);
  // The result of the save is dropped, so the caller gets the repaired loadout even when the write
  // failed.
  Save(prefs, result);
  return result;
}

PlayerLoadout LoadoutPreference::Read(const SpellCatalog& catalog, GameMode mode) {
  return Read(engine::World::Current().GetPrefs(), catalog, mode);
}

PlayerLoadout LoadoutPreference::Read(const engine::Prefs& prefs, const SpellCatalog& catalog, GameMode mode) {
  return catalog.Repair(StoredIds(prefs), mode);
}

bool LoadoutPreference::Save(const PlayerLoadout& choices) {
  return Save(engine::World::Current().GetPrefs(), choices);
}

bool LoadoutPreference::Save(engine::Prefs& prefs, const PlayerLoadout& choices) {
  prefs.SetString(Key, Format(choices));
  return prefs.Save();
}

std::vector<std::uint8_t> LoadoutPreference::ConnectionPayload() {
  engine::World& world = engine::World::Current();
  const auto catalog = SpellCatalog::Load(world);
  return ConnectionPayload(world.GetPrefs(), catalog.get());
}

std::vector<std::uint8_t> LoadoutPreference::ConnectionPayload(const engine::Prefs& prefs,
                                                               const SpellCatalog* catalog) {
  if (!catalog) return {};
  const auto bytes = catalog->Repair(StoredIds(prefs), GameMode::OrvelleSurvival).ToBytes();
  return {bytes.begin(), bytes.end()};
}

PlayerLoadout LoadoutPreference::ValidateConnection(std::span<const std::uint8_t> payload, const SpellCatalog& catalog,
                                                    GameMode mode) {
  PlayerLoadout requested;
  PlayerLoadout validated;
  // The payload must decode first, and the catalog must then accept the decoded secondaries for
  // this mode. What is returned is the catalog's own output, not the decoded request.
  if (PlayerLoadout::TryFromBytes(payload, requested) &&
      catalog.TryValidate(requested.CopySecondaries(), mode, validated)) {
    return validated;
  }
  return catalog.DefaultLoadout(mode);
}

}  // namespace game
