#include "game/arena/ArenaCatalogCache.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/arena/ArenaCatalog.h"

namespace game {
namespace {

// More documents than any catalog reads: a guard against a document naming itself forever.
constexpr std::size_t MaximumInputDocuments = 256;
constexpr std::size_t CachedBuilds = 8;

struct Inputs {
  std::string root;
  std::vector<std::pair<std::string, nlohmann::json>> documents;  // in the order first named
  bool operator==(const Inputs&) const = default;
};

struct LogLine {
  engine::LogType type = engine::LogType::Info;
  std::string text;
};

struct Build {
  Inputs inputs;
  std::shared_ptr<const ArenaCatalog> catalog;
  std::vector<LogLine> log;
};

// What a world has been handed.
struct WorldCatalog {
  bool loaded = false;
  Inputs inputs;
  std::shared_ptr<const ArenaCatalog> catalog;
};

bool Named(const Inputs& inputs, const std::string& name) {
  return std::any_of(inputs.documents.begin(), inputs.documents.end(),
                     [&](const auto& entry) { return entry.first == name; });
}

// Every string that names a loadable resource is a document the catalog may read.
void FollowNames(engine::Resources& resources, const nlohmann::json& value, Inputs& inputs) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (inputs.documents.size() >= MaximumInputDocuments || Named(inputs, name) ||
        !engine::Resources::IsSafeName(name)) {
      return;
    }
    if (auto doc = resources.LoadJson(name)) {
      inputs.documents.emplace_back(name, std::move(*doc));
      const nlohmann::json& stored = inputs.documents.back().second;
      FollowNames(resources, nlohmann::json(stored), inputs);  // a copy: the list may grow
    }
    return;
  }
  if (value.is_object() || value.is_array()) {
    for (const auto& item : value) FollowNames(resources, item, inputs);
  }
}

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

// Guarded by CacheLock(); the newest build last.
std::vector<Build>& Builds() {
  static std::vector<Build> builds;
  return builds;
}

Build BuildIn(engine::World& world, Inputs inputs, const nlohmann::json& doc) {
  Build build;
  engine::Log& log = world.GetLog();
  {
    engine::Subscription capture(log.MessageReceived,
                                 log.MessageReceived.Subscribe([&](const std::string& text, const std::string&,
                                                                   engine::LogType type) {
                                   build.log.push_back({type, text});
                                 }));
    std::string error;
    build.catalog = ArenaCatalog::FromJson(doc, error);
    if (!build.catalog) {
      engine::Log::Error("Could not load resource \"" + std::string(ArenaCatalog::ResourceName) + "\": " + error);
    }
  }
  build.inputs = std::move(inputs);
  return build;
}

}  // namespace

std::shared_ptr<const ArenaCatalog> ArenaCatalogCache::Load(engine::World& world) {
  engine::Resources& resources = world.GetResources();
  std::string error;
  auto doc = resources.LoadJson(ArenaCatalog::ResourceName, &error);
  if (!doc) return resources.Load<ArenaCatalog>(ArenaCatalog::ResourceName);  // logs why

  Inputs inputs;
  inputs.root = resources.Root();
  inputs.documents.emplace_back(ArenaCatalog::ResourceName, *doc);
  FollowNames(resources, *doc, inputs);

  WorldCatalog& mine = world.Slot<WorldCatalog>();
  if (mine.loaded && mine.inputs == inputs) return mine.catalog;

  std::shared_ptr<const ArenaCatalog> catalog;
  std::vector<LogLine> replay;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(CacheLock());
    for (const Build& build : Builds()) {
      if (build.inputs == inputs) {
        catalog = build.catalog;
        replay = build.log;
        found = true;
        break;
      }
    }
  }
  if (found) {
    for (const LogLine& line : replay) world.GetLog().Write(line.type, line.text);
  } else {
    // Built outside the lock: building may load other resources of this world.
    Build build = BuildIn(world, inputs, *doc);
    catalog = build.catalog;
    std::lock_guard<std::mutex> guard(CacheLock());
    std::vector<Build>& builds = Builds();
    if (builds.size() >= CachedBuilds) builds.erase(builds.begin());
    builds.push_back(std::move(build));
  }
  mine.loaded = true;
  mine.inputs = std::move(inputs);
  mine.catalog = catalog;
  return catalog;
}

}  // namespace game
