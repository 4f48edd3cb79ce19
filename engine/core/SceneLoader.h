#pragma once
// Scenes are built by code: a builder function registered under the scene's name creates the
// objects and sets the component fields. Load() takes effect at the end of the current frame
// (or at once outside a frame); one asked for while a load runs follows when that one ends.
//
// ActiveSceneChanged is raised after each load, once the new scene is built and awake, with the
// names of the scene left and the scene entered. The start-up hooks run once per world around
// its first load: the "before" hooks ahead of its builder, the "after" hooks once it is awake
// (after ActiveSceneChanged).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class Scene;
class World;

using SceneBuilder = std::function<void(Scene&)>;

class SceneLoader {
 public:
  explicit SceneLoader(World& world) : world_(world) {}

  void Register(std::string name, SceneBuilder builder);
  bool Has(std::string_view name) const;
  // False (and an error in the log) for a scene nobody registered.
  bool Load(std::string_view name);
  const std::string& ActiveSceneName() const;
  // Applies a load requested during a frame; Application calls it after the frame.
  void ApplyPending();
  bool HasPending() const { return !pending_.empty(); }
  // Set by Application while a frame runs, so loads wait for its end.
  void SetInFrame(bool inFrame) { inFrame_ = inFrame; }
  bool InFrame() const { return inFrame_; }

  Event<const std::string&, const std::string&>& ActiveSceneChanged() { return activeSceneChanged_; }
  void AddBeforeFirstSceneHook(std::function<void()> hook) { beforeFirstScene_.push_back(std::move(hook)); }
  void AddAfterFirstSceneHook(std::function<void()> hook) { afterFirstScene_.push_back(std::move(hook)); }

 private:
  void LoadNow(const std::string& name);
  World& world_;
  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::string pending_;
  bool inFrame_ = false;
  bool loading_ = false;  // a builder (or the wake-up after it) may ask for another scene
  bool firstLoadDone_ = false;
  Event<const std::string&, const std::string&> activeSceneChanged_;
  std::vector<std::function<void()>> beforeFirstScene_;
  std::vector<std::function<void()>> afterFirstScene_;
};

}  // namespace engine
