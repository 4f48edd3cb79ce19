/*
 * Replaces the default loadouts with random ones before a match starts. AssignRandomLoadouts walks
 * the driver's participants in order and takes one DrawLoadout for each, all from the same random
 * source, so participant order and catalog order both affect what a seed produces.
 */
#include "SeatLoadouts.h"

#include <array>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"

namespace orvellesim {

game::PlayerLoadout DrawLoadout(const game::SpellCatalog& catalog, game::GameMode mode, engine::Random& random) {
  std::vector<game::SpellId> candidates;
  for (const game::SpellCatalogEntry& entry : catalog.Entries()) {
    // FireOrb is left out because every seat carries it besides its three secondaries.
    if (entry.id != game::SpellId::FireOrb && entry.selectable && entry.Available(mode)) candidates.push_back(entry.id);
  }
  std::array<game::SpellId, 3> chosen{game::SpellId::None, game::SpellId::None, game::SpellId::None};
  // A partial shuffle: position i takes a uniform pick of the candidates not yet taken.
  const int count = static_cast<int>(candidates.size());
  for (int i = 0; i < 3 && i < count; ++i) {
    // The upper bound is exclusive. With five candidates the picks choose among 5, 4 and 3, so
    // each of the 60 ordered loadouts is equally likely.
    const int pick = random.Int(i, count);
    std::swap(candidates[static_cast<std::size_t>(i)], candidates[static_cast<std::size_t>(pick)]);
    chosen[static_cast<std::size_t>(i)] = candidates[static_cast<std::size_t>(i)];
  }
  return game::PlayerLoadout(chosen[0], chosen[1], chosen[2]);
}

bool AssignRandomLoadouts(const game::RoundManager& round, game::GameMode mode, engine::Random& random) {
  const std::shared_ptr<const game::SpellCatalog> catalog = game::SpellCatalog::Load();
  if (!catalog) return false;
  for (const auto& ref : round.participants) {
    game::PlayerElimination* participant = ref.Get();
    auto* loadout = participant ? participant->Find<game::SpellLoadout>() : nullptr;
    if (!loadout) continue;
    // A refusal stops at once, leaving the earlier seats assigned and locked.
    if (!loadout->TryAssign(DrawLoadout(*catalog, mode, random), catalog.get(), mode)) return false;
    loadout->LockSelection();
  }
  return true;
}

}  // namespace orvellesim
