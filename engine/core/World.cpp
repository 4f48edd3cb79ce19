#include "engine/core/World.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/TaskScheduler.h"

#ifndef ORVELLE_DEFAULT_RESOURCES_DIR
#define ORVELLE_DEFAULT_RESOURCES_DIR "resources"
#endif

namespace engine {
namespace {

// The only mutable global: which world runs on this thread right now.
thread_local World* currentWorld = nullptr;

std::string ResolveResources(const std::string& configured) {
  if (!configured.empty()) return configured;
  if (const char* env = std::getenv("ORVELLE_RESOURCES_DIR"); env && *env) return env;
  return ORVELLE_DEFAULT_RESOURCES_DIR;
}

}  // namespace

World::World(WorldOptions options)
    : options_(std::move(options)), random_(options_.randomSeed) {
  World* previous = currentWorld;
  currentWorld = this;
  log_.SetEcho(options_.logEcho);
  prefs_ = std::make_unique<Prefs>(options_.prefsPath);
  resources_ = std::make_unique<Resources>(ResolveResources(options_.resourcesDir));
  tasks_ = std::make_unique<TaskScheduler>();
  scenes_ = std::make_unique<SceneLoader>(*this);
  scene_ = std::make_unique<Scene>(*this);
  // A new world becomes current only when no other one is.
  if (previous) currentWorld = previous;
}

World::~World() {
  World* previous = currentWorld == this ? nullptr : currentWorld;
  currentWorld = this;
  scenes_->SetInFrame(true);  // a load asked for by a dying component must not run any more
  scene_.reset();  // components go before the stores they use
  tasks_.reset();  // suspended tasks may use the stores too
  slots_.Clear();
  currentWorld = previous;
}

World& World::Current() {
  if (!currentWorld) throw std::logic_error("No engine world is current");
  return *currentWorld;
}

World* World::CurrentOrNull() { return currentWorld; }

World::Scope::Scope(World& world) : previous_(currentWorld) { currentWorld = &world; }

World::Scope::~Scope() { currentWorld = previous_; }

}  // namespace engine
