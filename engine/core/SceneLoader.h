#pragma once
// Scenes are built by code: a builder function registered under the scene's name creates the
// objects and sets the component fields. Load() takes effect at the end of the current frame
// (or at once outside a frame); one asked for while a load runs follows when that one ends.
#include <functional>
#include <map>
#include <string>
#include <string_view>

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

  // (previous scene name, new scene name), raised after each load once the new scene is built.
  Event<const std::string&, const std::string&> ActiveSceneChanged;

 private:
  void LoadNow(const std::string& name);
  World& world_;
  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::string pending_;
  bool inFrame_ = false;
  bool loading_ = false;  // a builder (or the wake-up after it) may ask for another scene
};

}  // namespace engine
