#pragma once
// The player's remembered choice of secondary spells: one text preference under
// "OrvelleSkorrun.Loadout.v1", the three ids in decimal as "{0},{1},{2}" (e.g. "2,3,7"), and
// the three-byte connection payload derived from it. Stateless; the store is the world's Prefs.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/contracts/GameMode.h"
#include "game/spells/PlayerLoadout.h"

namespace engine {
class Prefs;
}  // namespace engine

namespace game {

class SpellCatalog;

class LoadoutPreference {
 public:
  static constexpr std::string_view Key = "OrvelleSkorrun.Loadout.v1";

  // The first three comma-separated parts; a part that is a decimal integer from 0 to 255
  // (surrounding white space allowed) is that id, anything else (or a missing part) is None.
  // Ids above Meteor pass here and are removed by the catalog's repair.
  static std::array<SpellId, 3> ParseIds(std::string_view text);
  static std::string Format(const PlayerLoadout& choices);

  // Reads the stored choice, repairs it for the mode and writes the repaired choice back.
  static PlayerLoadout Load(const SpellCatalog& catalog, GameMode mode);
  static PlayerLoadout Load(engine::Prefs& prefs, const SpellCatalog& catalog, GameMode mode);
  // The stored choice repaired for the mode, writing nothing: a screen that only shows the
  // choice must not overwrite what the player stored (a spell another mode offers stays stored).
  static PlayerLoadout Read(const SpellCatalog& catalog, GameMode mode);
  static PlayerLoadout Read(const engine::Prefs& prefs, const SpellCatalog& catalog, GameMode mode);
  // Stores the choice and flushes the store to disk at once; false when the write failed.
  static bool Save(const PlayerLoadout& choices);
  static bool Save(engine::Prefs& prefs, const PlayerLoadout& choices);

  // The three bytes sent with a connection request: the stored choice repaired for
  // OrvelleSurvival (the host validates for the real mode). Empty without a catalog. Never
  // writes the preference: joining a game must not overwrite the player's stored choice.
  static std::vector<std::uint8_t> ConnectionPayload();
  static std::vector<std::uint8_t> ConnectionPayload(const engine::Prefs& prefs, const SpellCatalog* catalog);

  // The host's reading of a payload: the loadout when it is exactly three bytes that validate
  // for the mode, else the catalog's default loadout (a bad payload never refuses a client).
  static PlayerLoadout ValidateConnection(std::span<const std::uint8_t> payload, const SpellCatalog& catalog,
                                          GameMode mode);
};

}  // namespace game
