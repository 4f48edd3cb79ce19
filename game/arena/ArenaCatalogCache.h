#pragma once
// Builds the arena catalog once per process for each distinct set of inputs, instead of once per
// world: reading every arena and validating every placement is the same work for the same
// documents, and tools run thousands of matches, each in a world of its own.
//
// The inputs are the resource root and the documents the catalog may read — "ArenaCatalog" and,
// followed through every string in them, each resource it names — as the world's resources hold
// them now, so an edited file or a document registered in memory gives a fresh build. A world
// keeps what it got and is handed the same catalog on every later call with the same inputs. A
// world that is handed a catalog built elsewhere gets the build's log lines (left-out entries,
// resources that failed) written to its own log, as if it had built it. The catalogs are
// immutable and shared between threads; the cache is locked.
#include <memory>

namespace engine {
class World;
}

namespace game {

class ArenaCatalog;

struct ArenaCatalogCache {
  // The catalog for the world's resources; null when it is missing or unreadable (logged).
  static std::shared_ptr<const ArenaCatalog> Load(engine::World& world);
};

}  // namespace game
