#pragma once
// The arena catalog of a world, read and validated once: the first call reads "ArenaCatalog"
// and every arena it names, validates every placement and keeps the result (or the failure)
// in the world's resources; every later call in that world hands back the same catalog without
// touching a document. Registering a new "ArenaCatalog" document drops the kept one, so the
// next call builds afresh. Each world builds its own, so each logs its own left-out entries.
#include <memory>

namespace engine {
class World;
}

namespace game {

class ArenaCatalog;

struct ArenaCatalogCache {
  // The catalog for the world's resources; null when it is missing or unreadable (logged once).
  static std::shared_ptr<const ArenaCatalog> Load(engine::World& world);
};

}  // namespace game
