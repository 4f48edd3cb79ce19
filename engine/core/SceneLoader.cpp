/*
 * Switches scenes by running the builder registered under a name. Load records the request in
 * pending_ and applies it at once, or leaves it for a later ApplyPending while inFrame_ is set; a
 * newer request replaces one still waiting.
 */
#include "engine/core/SceneLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

void SceneLoader::Register(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

bool SceneLoader::Has(std::string_view name) const { return builders_.find(name) != builders_.end(); }

bool SceneLoader::Load(std::string_view name) {
  if (!Has(name)) {
    Log::Error("Scene \"" + std::string(name) + "\" is not registered");
    return false;
  }
  pending_ = std::string(name);
  if (!inFrame_) ApplyPending();
  return true;
}

const std::string& SceneLoader::ActiveSceneName() const { return world_.GetScene().Name(); }

void SceneLoader::ApplyPending() {
  // A Load made by a builder or hook returns here, and the outer loop picks up its request once
  // the current scene is finished.
  if (loading_) return;
  struct Loading {
    bool& flag;
    ~Loading() { flag = false; }
  } loading{loading_};
  loading_ = true;
  while (!pending_.empty()) {
    std::string name;
    name.swap(pending_);
    LoadNow(name);
  }
}

void SceneLoader::LoadNow(const std::string& name) {
  World::Scope scope(world_);
  auto it = builders_.find(name);
  if (it == builders_.end()) return;
  const bool first = !firstLoadDone_;
  firstLoadDone_ = true;
  if (first) {
    for (auto& hook : beforeFirstScene_) hook();
  }
  Scene& scene = world_.GetScene();
  const std::string previous = scene.Name();
  scene.Load(name);
  {
    // The new components wake when this scope closes, before the scene change is announced.
    Scene::BuildScope build(scene);
    it->second(scene);
  }
  activeSceneChanged_.Invoke(previous, scene.Name());
  if (first) {
    for (auto& hook : afterFirstScene_) hook();
  }
}

}  // namespace engine
