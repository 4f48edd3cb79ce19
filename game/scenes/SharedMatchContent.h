#pragma once
// The authored catalogs every offline match reads (arenas with their validated placements,
// spells, upgrades), built once in a world of their own and handed to each match's world: a run
// of many bot matches (orvelle-sim, benches) then parses and validates them once, not per match.
// They are immutable once built. A catalog that fails to build is not handed over, so each
// match's world tries it itself and reports the failure as a lone match would.
#include <memory>

namespace engine {
class World;
}

namespace game {

class ArenaCatalog;
class SpellCatalog;
class SpellUpgradeCatalog;

struct SharedMatchContent {
  std::shared_ptr<const ArenaCatalog> arenas;
  std::shared_ptr<const SpellCatalog> spells;
  std::shared_ptr<const SpellUpgradeCatalog> upgrades;

  // Builds the catalogs from the default resources (ORVELLE_RESOURCES_DIR or the built-in folder).
  static SharedMatchContent Build();
  // Gives the world these catalogs; call before its arena scene loads.
  void AdoptInto(engine::World& world) const;
};

}  // namespace game
