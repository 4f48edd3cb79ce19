// A spell catalog from JSON (definitions inline or named; names resolve in the shipped
// resources). A catalog that loads must let every mode build a loadout: an available Fire Orb,
// a default loadout that validates, and repairs that validate.
#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "game/spells/SpellCatalog.h"

namespace {

constexpr game::GameMode Modes[] = {game::GameMode::OrvelleSurvival, game::GameMode::SuddenSkorrun};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietWorld();
  const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  std::string error;
  const auto catalog = game::SpellCatalog::FromJson(doc, error);
  if (!catalog) {
    fuzz::Check(!error.empty(), "a refused catalog says why");
    return 0;
  }
  for (const auto& entry : catalog->Entries()) {
    fuzz::Check(entry.id != game::SpellId::None, "no entry for None");
    fuzz::Check(!entry.definition || entry.definition->StableId() == entry.id, "a definition matches its entry");
  }
  const game::SpellCatalogEntry* fireOrb = catalog->Find(game::SpellId::FireOrb);
  for (game::GameMode mode : Modes) {
    fuzz::Check(fireOrb && fireOrb->Available(mode), "Fire Orb is available in every mode");
    const game::PlayerLoadout chosen = catalog->DefaultLoadout(mode);
    game::PlayerLoadout validated;
    fuzz::Check(catalog->TryValidate(chosen.CopySecondaries(), mode, validated) && validated == chosen,
                "the default loadout validates", chosen.ToString());
    // Every secondary in catalog order as a preference: the repair must validate too.
    for (const auto& entry : catalog->Entries()) {
      const game::SpellId preference[] = {entry.id, entry.id, game::SpellId::Meteor};
      const game::PlayerLoadout repaired = catalog->Repair(preference, mode);
      fuzz::Check(catalog->TryValidate(repaired.CopySecondaries(), mode, validated) && validated == repaired,
                  "a repaired loadout validates", repaired.ToString());
    }
  }
  return 0;
}
