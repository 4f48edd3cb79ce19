#pragma once
// One running copy of the game (one per device). Owns the scene, the clock, the log, the random
// source, the preferences, the resources, the sequences and a slot for every per-world store
// that game code would otherwise keep in a static (World::Slot<T>(), PerWorld<T>).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Sequence.h"
#include "engine/core/SlotTable.h"
#include "engine/core/Time.h"

namespace engine {

class Scene;
class SceneLoader;
class Prefs;
class Resources;
class IPhysicsSimulation;
class TaskScheduler;

struct WorldOptions {
  // Preferences file; empty keeps preferences in memory only (tests).
  std::string prefsPath;
  // Folder of the authored data; empty uses ORVELLE_RESOURCES_DIR or the built-in default.
  std::string resourcesDir;
  std::uint32_t randomSeed = 5489u;
  // Echo log lines to stderr.
  bool logEcho = true;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world running the current frame (or the one made current by a Scope). A world makes
  // itself current when it is created while none is.
  static World& Current();
  static World* CurrentOrNull();

  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };

  Scene& GetScene() { return *scene_; }
  SceneLoader& Scenes() { return *scenes_; }
  Time& GetTime() { return time_; }
  Log& GetLog() { return log_; }
  Random& GetRandom() { return random_; }
  Prefs& GetPrefs() { return *prefs_; }
  Resources& GetResources() { return *resources_; }
  SequenceRunner& Sequences() { return sequences_; }
  // Tasks of the online layer; they outlive scene loads and die with the world, before its slots.
  TaskScheduler& Tasks() { return *tasks_; }
  const WorldOptions& Options() const { return options_; }

  // Per-world store of type T, created on first use and destroyed with the world (after the
  // scene; newest first). T must be default-constructible. Cheap enough for every frame: the
  // store is found by its type's key, not its name.
  template <class T>
  T& Slot() {
    const SlotTable::Key key = SlotTable::KeyOf<T>();
    SlotTable::Store* store = slots_.Find(key);
    // T's constructor may create other stores: the table takes it once it is built.
    if (!store) store = &slots_.Add(key, std::make_unique<SlotOf<T>>());
    return static_cast<SlotOf<T>&>(*store).value;
  }
  template <class T>
  T* FindSlot() {
    SlotTable::Store* store = slots_.Find(SlotTable::KeyOf<T>());
    return store ? &static_cast<SlotOf<T>&>(*store).value : nullptr;
  }

  // The physics world installs itself here (it lives in one of this world's slots).
  void SetPhysics(IPhysicsSimulation* physics) { physics_ = physics; }
  IPhysicsSimulation* Physics() const { return physics_; }
  std::uint64_t PhysicsStepCount() const { return physicsSteps_; }

 private:
  friend class Application;
  template <class T>
  struct SlotOf : SlotTable::Store {
    T value{};
  };

  WorldOptions options_;
  Time time_;
  Log log_;
  Random random_;
  SequenceRunner sequences_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<TaskScheduler> tasks_;
  SlotTable slots_;
  std::unique_ptr<SceneLoader> scenes_;
  std::unique_ptr<Scene> scene_;
  IPhysicsSimulation* physics_ = nullptr;  // lives in slots_, outlives the scene
  std::uint64_t physicsSteps_ = 0;
};

// Shorthand for a per-world store: PerWorld<MatchModeSelectionState>::Get().
template <class T>
struct PerWorld {
  static T& Get() { return World::Current().Slot<T>(); }
};

}  // namespace engine
