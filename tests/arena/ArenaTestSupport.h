#pragma once
// Shared arena fixtures: a small arena that passes every layout rule, a scripted random source
// and a world whose log the test can read.
#include <deque>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaDefinition.h"

namespace arena_test {

// Default extents (4, 6, 9, 12) and timing (20 s, warning 5 s), pillar radius 0.7; a cross of
// four pillars in region 1 (layout 1) and three pillars on the x axis (layout 2); spawn points on
// the diagonals of region 2.
inline game::ArenaDefinitionData GoodArenaData() {
  game::ArenaDefinitionData data;
  data.arenaId = 7;
  data.displayName = "Test Yard";
  data.sockets = {{5.0f, 0.0f}, {0.0f, 5.0f}, {-5.0f, 0.0f}, {0.0f, -5.0f}, {3.0f, 0.0f}, {10.5f, 0.0f}};
  data.layouts = {game::ArenaLayout(1, {0, 1, 2, 3}), game::ArenaLayout(2, {4, 2, 5})};
  data.twoPlayerSpawns = {{-7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, 7.5f}};
  data.threePlayerSpawns = {{-7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, 7.5f}};
  data.fourPlayerSpawns = {{-7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, -7.5f}, {-7.5f, 1.2f, 7.5f}, {7.5f, 1.2f, 7.5f}};
  return data;
}

// GoodArenaData as authored JSON, under another id.
inline nlohmann::json GoodArenaJson(int id) {
  return {
      {"arenaId", id},
      {"displayName", "Test Yard " + std::to_string(id)},
      {"sockets", {{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {3, 0}, {10.5, 0}}},
      {"layouts", {{{"id", 1}, {"sockets", {0, 1, 2, 3}}}, {{"id", 2}, {"sockets", {4, 2, 5}}}}},
      {"twoPlayerSpawns", {{-7.5, 1.2, -7.5}, {7.5, 1.2, 7.5}}},
      {"threePlayerSpawns", {{-7.5, 1.2, -7.5}, {7.5, 1.2, -7.5}, {7.5, 1.2, 7.5}}},
      {"fourPlayerSpawns", {{-7.5, 1.2, -7.5}, {7.5, 1.2, -7.5}, {-7.5, 1.2, 7.5}, {7.5, 1.2, 7.5}}},
  };
}

inline std::shared_ptr<const game::ArenaDefinition> MakeArena(game::ArenaDefinitionData data) {
  return std::make_shared<const game::ArenaDefinition>(std::move(data));
}

// Returns scripted values in turn (0 once they run out) and records every requested range.
struct ScriptedRandom {
  std::deque<int> values;
  std::vector<std::pair<int, int>> calls;

  game::ArenaRandomRange Source() {
    return [this](int min, int max) {
      calls.emplace_back(min, max);
      if (values.empty()) return min;
      const int v = values.front();
      values.pop_front();
      return v;
    };
  }
};

// A world of its own with a readable log; made current for the test's lifetime.
class QuietWorld {
 public:
  explicit QuietWorld(std::string resourcesDir = {})
      : world_(engine::WorldOptions{.resourcesDir = std::move(resourcesDir), .logEcho = false}), scope_(world_) {
    world_.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
  }
  engine::World& World() { return world_; }
  std::vector<std::string> errors;

  bool LoggedErrorContaining(const std::string& part) const {
    for (const auto& e : errors) {
      if (e.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  engine::World world_;
  engine::World::Scope scope_;
};

}  // namespace arena_test
