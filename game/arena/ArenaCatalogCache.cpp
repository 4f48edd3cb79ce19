#include "game/arena/ArenaCatalogCache.h"

#include <optional>

#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/arena/ArenaCatalog.h"

namespace game {

std::shared_ptr<const ArenaCatalog> ArenaCatalogCache::Load(engine::World& world) {
  // The catalog loads the arenas it names from the current world's resources.
  std::optional<engine::World::Scope> scope;
  if (engine::World::CurrentOrNull() != &world) scope.emplace(world);
  return world.GetResources().Load<ArenaCatalog>(ArenaCatalog::ResourceName);
}

}  // namespace game
