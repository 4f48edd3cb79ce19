/*
 * Loads the three catalogs inside a temporary world and keeps them as shared pointers, which can
 * then be published in any number of match worlds under each catalog's resource name.
 */
#include "game/scenes/SharedMatchContent.h"

#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaCatalogCache.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellUpgradeCatalog.h"

namespace game {

SharedMatchContent SharedMatchContent::Build() {
  // This world ends with the function; the catalogs outlive it through the shared pointers in the
  // result. The scope is declared second, so it closes before the world goes.
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  SharedMatchContent content;
  content.arenas = ArenaCatalogCache::Load(world);
  content.spells = world.GetResources().Load<SpellCatalog>(SpellCatalog::ResourceName);
  content.upgrades = world.GetResources().Load<SpellUpgradeCatalog>(SpellUpgradeCatalog::ResourceName);
  return content;
}

void SharedMatchContent::AdoptInto(engine::World& world) const {
  engine::Resources& resources = world.GetResources();
  resources.Adopt(ArenaCatalog::ResourceName, arenas);
  resources.Adopt(SpellCatalog::ResourceName, spells);
  resources.Adopt(SpellUpgradeCatalog::ResourceName, upgrades);
}

}  // namespace game
