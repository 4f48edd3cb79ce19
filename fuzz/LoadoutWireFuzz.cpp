// The loadout wire form (three raw spell id bytes, replicated and sent as the connection
// payload) and the stored loadout preference text, against the shipped spell catalog. An
// accepted loadout round-trips and validates; the host's reading of any payload is a loadout
// that validates; the payload built from any stored text reads back as itself.
#include <algorithm>

#include "engine/core/Prefs.h"
#include "fuzz/FuzzSupport.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/SpellCatalog.h"

namespace {

constexpr game::GameMode Modes[] = {game::GameMode::OrvelleSurvival, game::GameMode::SuddenSkorrun};

bool Validates(const game::SpellCatalog& catalog, const game::PlayerLoadout& loadout, game::GameMode mode) {
  game::PlayerLoadout validated;
  return catalog.TryValidate(loadout.CopySecondaries(), mode, validated) && validated == loadout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using game::LoadoutPreference;
  using game::PlayerLoadout;
  engine::World& world = fuzz::QuietWorld();
  static const auto catalog = game::SpellCatalog::Load(world);
  fuzz::Check(catalog != nullptr, "the shipped spell catalog loads");
  const std::span<const std::uint8_t> bytes(data, size);

  PlayerLoadout decoded;
  const bool accepted = PlayerLoadout::TryFromBytes(bytes, decoded);
  fuzz::Check(accepted == (size == PlayerLoadout::WireSize), "exactly three bytes decode");
  if (accepted) {
    const auto again = decoded.ToBytes();
    fuzz::Check(std::equal(again.begin(), again.end(), data), "a decoded loadout encodes back to its bytes");
  }
  for (game::GameMode mode : Modes) {
    game::PlayerLoadout validated;
    if (accepted && catalog->TryValidate(decoded.CopySecondaries(), mode, validated)) {
      fuzz::Check(validated == decoded, "validation keeps an accepted loadout as sent");
      fuzz::Check(Validates(*catalog, validated, mode), "a validated loadout validates again");
    }
    const PlayerLoadout host = LoadoutPreference::ValidateConnection(bytes, *catalog, mode);
    fuzz::Check(Validates(*catalog, host, mode), "the host's reading of a payload validates", host.ToString());
  }

  // The same bytes as the stored preference text.
  const std::string text(fuzz::AsText(data, size));
  engine::Prefs prefs;
  prefs.SetString(LoadoutPreference::Key, text);
  for (game::GameMode mode : Modes) {
    const PlayerLoadout repaired = catalog->Repair(LoadoutPreference::ParseIds(text), mode);
    fuzz::Check(Validates(*catalog, repaired, mode), "a repaired preference validates", repaired.ToString());
    const auto ids = LoadoutPreference::ParseIds(LoadoutPreference::Format(repaired));
    fuzz::Check(ids == repaired.CopySecondaries(), "a stored loadout reads back as itself");
  }
  const auto payload = LoadoutPreference::ConnectionPayload(prefs, catalog.get());
  fuzz::Check(payload.size() == PlayerLoadout::WireSize, "the connection payload is three bytes");
  PlayerLoadout sent;
  fuzz::Check(PlayerLoadout::TryFromBytes(payload, sent) &&
                  LoadoutPreference::ValidateConnection(payload, *catalog, game::GameMode::OrvelleSurvival) == sent,
              "the host reads the payload as the loadout sent");
  return 0;
}
