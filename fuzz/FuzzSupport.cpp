#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

engine::World& QuietWorld() {
  // One world for the whole run: loading the shipped catalogs per input would drown the target.
  static engine::World world(engine::WorldOptions{.resourcesDir = ORVELLE_FUZZ_RESOURCES_DIR, .logEcho = false});
  thread_local engine::World::Scope scope(world);
  return world;
}

void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %.*s", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, " (%.*s)", static_cast<int>(detail.size()), detail.data());
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace fuzz
