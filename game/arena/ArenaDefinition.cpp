#include "game/arena/ArenaDefinition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "game/arena/ArenaJson.h"

namespace game {
namespace {

const VoidThemeDefinition& DefaultTheme() {
  static const VoidThemeDefinition theme{};  // immutable
  return theme;
}

bool ReadLayout(const nlohmann::json& item, ArenaLayout& out, std::string& error) {
  using namespace arena_json;
  if (!RequireObject(item, "a layout", error) || !OnlyKeys(item, {"id", "sockets", "allowRotation", "allowMirror"}, error)) {
    return false;
  }
  if (!item.contains("id")) {
    error = "a layout needs an \"id\"";
    return false;
  }
  std::int32_t id = 0;
  std::vector<std::int32_t> sockets;
  bool allowRotation = true;
  bool allowMirror = true;
  if (!ReadInt32(item, "id", id, error) || !ReadInt32Array(item, "sockets", sockets, error) ||
      !ReadBool(item, "allowRotation", allowRotation, error) || !ReadBool(item, "allowMirror", allowMirror, error)) {
    return false;
  }
  out = ArenaLayout(id, std::move(sockets), allowRotation, allowMirror);
  return true;
}

bool ReadLayouts(const nlohmann::json& doc, std::vector<ArenaLayout>& out, std::string& error) {
  const auto it = doc.find("layouts");
  if (it == doc.end()) return true;
  if (!it->is_array()) {
    error = "\"layouts\" must be an array of layouts";
    return false;
  }
  std::set<std::int32_t> ids;
  for (const auto& item : *it) {
    ArenaLayout layout;
    if (!ReadLayout(item, layout, error)) return false;
    if (layout.Id() == 0) {
      error = "layout id 0 is reserved for \"no layout\"";
      return false;
    }
    if (!ids.insert(layout.Id()).second) {
      error = "layout id " + std::to_string(layout.Id()) + " is used twice";
      return false;
    }
    out.push_back(std::move(layout));
  }
  return true;
}

}  // namespace

ArenaDefinition::ArenaDefinition(ArenaDefinitionData data) : data_(std::move(data)) {}

std::shared_ptr<ArenaDefinition> ArenaDefinition::FromJson(const nlohmann::json& doc, std::string& error) {
  using namespace arena_json;
  if (!RequireObject(doc, "an arena definition", error)) return nullptr;
  if (!OnlyKeys(doc,
                {"arenaId", "displayName", "voidTheme", "visual", "obstacle", "regionExtents", "collapseIntervals",
                 "finalRegionSeconds", "warningSeconds", "obstacleRadius", "sockets", "layouts", "twoPlayerSpawns",
                 "threePlayerSpawns", "fourPlayerSpawns"},
                error)) {
    return nullptr;
  }
  ArenaDefinitionData data;
  data.layouts.clear();
  const bool ok =
      ReadInt32(doc, "arenaId", data.arenaId, error) && ReadString(doc, "displayName", data.displayName, error) &&
      ReadVoidTheme(doc, "voidTheme", data.voidTheme, error) && ReadString(doc, "visual", data.visual, error) &&
      ReadString(doc, "obstacle", data.obstacle, error) && ReadFloatArray(doc, "regionExtents", data.regionExtents, error) &&
      ReadFloatArray(doc, "collapseIntervals", data.collapseIntervals, error) &&
      ReadFloat(doc, "finalRegionSeconds", data.finalRegionSeconds, error) &&
      ReadFloat(doc, "warningSeconds", data.warningSeconds, error) &&
      ReadFloat(doc, "obstacleRadius", data.obstacleRadius, error) && ReadVec2Array(doc, "sockets", data.sockets, error) &&
      ReadLayouts(doc, data.layouts, error) && ReadVec3Array(doc, "twoPlayerSpawns", data.twoPlayerSpawns, error) &&
      ReadVec3Array(doc, "threePlayerSpawns", data.threePlayerSpawns, error) &&
      ReadVec3Array(doc, "fourPlayerSpawns", data.fourPlayerSpawns, error);
  if (!ok) return nullptr;
  if (data.arenaId == 0) {
    error = "an arena needs a non-zero \"arenaId\"";
    return nullptr;
  }
  return std::make_shared<ArenaDefinition>(std::move(data));
}

VoidTheme ArenaDefinition::Theme() const { return ThemeDefinition().theme; }

const VoidThemeDefinition& ArenaDefinition::ThemeDefinition() const {
  return data_.voidTheme ? *data_.voidTheme : DefaultTheme();
}

float ArenaDefinition::Extent(int region) const {
  return region >= 0 && region < RegionCount() ? data_.regionExtents[static_cast<std::size_t>(region)] : 0.0f;
}

float ArenaDefinition::Interval(int phase) const {
  if (phase + 1 == RegionCount()) return data_.finalRegionSeconds;
  if (phase >= 0 && phase < static_cast<int>(data_.collapseIntervals.size())) {
    return data_.collapseIntervals[static_cast<std::size_t>(phase)];
  }
  return std::numeric_limits<float>::quiet_NaN();
}

const ArenaLayout* ArenaDefinition::Layout(int index) const {
  return index >= 0 && index < LayoutCount() ? &data_.layouts[static_cast<std::size_t>(index)] : nullptr;
}

const ArenaLayout* ArenaDefinition::ResolveLayout(std::int32_t id) const {
  for (const auto& layout : data_.layouts) {
    if (layout.Id() == id) return &layout;
  }
  return nullptr;
}

std::optional<engine::Vec2> ArenaDefinition::Socket(int index) const {
  if (index < 0 || index >= SocketCount()) return std::nullopt;
  return data_.sockets[static_cast<std::size_t>(index)];
}

std::optional<engine::Vec2> ArenaDefinition::ResolveSocket(const ArenaLayout& layout, int index, std::int32_t rotation,
                                                           bool mirror) const {
  const auto socket = Socket(layout.Socket(index));
  if (!socket) return std::nullopt;
  return Place(*socket, rotation, mirror);
}

engine::Vec2 ArenaDefinition::Place(engine::Vec2 point, std::int32_t rotation, bool mirror) {
  if (mirror) point.x = -point.x;
  const int turns = ((rotation % 4) + 4) % 4;
  for (int i = 0; i < turns; ++i) point = engine::Vec2(-point.y, point.x);
  return point;
}

int ArenaDefinition::RegionAt(const engine::Vec2& point) const {
  if (!engine::IsFinite(point)) return -1;
  const float reach = std::max(std::fabs(point.x), std::fabs(point.y));
  for (int i = 0; i < RegionCount(); ++i) {
    if (Extent(i) >= reach) return i;
  }
  return -1;
}

const std::vector<engine::Vec3>& ArenaDefinition::SpawnSet(int count) const {
  if (count == 2) return data_.twoPlayerSpawns;
  if (count == 3) return data_.threePlayerSpawns;
  return data_.fourPlayerSpawns;
}

std::optional<engine::Vec3> ArenaDefinition::Spawn(int count, int index) const {
  const auto& set = SpawnSet(count);
  if (index < 0 || index >= static_cast<int>(set.size())) return std::nullopt;
  return set[static_cast<std::size_t>(index)];
}

}  // namespace game
