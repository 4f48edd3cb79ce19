#pragma once
// One collapsing arena as authored: four nested square regions (region 0 innermost) that turn
// into Void from the outside in, the collapse timing, the pillar sockets and layouts, the spawn
// points per player count and the void theme.
//
// Ground-plane points are (x, z) and are stored in a Vec2 as (x, y = z). Every index-taking query
// is bounds-checked: an index from a peer's snapshot can never read outside the arrays.
//
// JSON (resource "Arenas/<Name>" or inline in the catalog):
//   { "arenaId": 101, "displayName": "...", "voidTheme": "Arenas/Themes/Lava" | {...},
//     "visual": "", "obstacle": "", "regionExtents": [4, 6, 9, 12], "collapseIntervals": [20, 20, 20],
//     "finalRegionSeconds": 20, "warningSeconds": 5, "obstacleRadius": 0.7,
//     "sockets": [[x, z], ...],
//     "layouts": [{ "id": 1, "sockets": [0, 2, 4], "allowRotation": true, "allowMirror": true }, ...],
//     "twoPlayerSpawns": [[x, y, z], ...], "threePlayerSpawns": [...], "fourPlayerSpawns": [...] }
// Absent fields keep the defaults below. Loading refuses an arena id of 0, a layout id of 0 and a
// layout id used twice (the round draw and the snapshot check name layouts by id).
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/arena/ArenaLayout.h"
#include "game/arena/VoidTheme.h"
#include "game/arena/VoidThemeDefinition.h"

namespace game {

// The authored fields, in authored order, with the class defaults.
struct ArenaDefinitionData {
  std::int32_t arenaId = 0;  // non-zero; 0 means "no arena"
  std::string displayName;
  std::shared_ptr<const VoidThemeDefinition> voidTheme;  // none reads as the default Orvelle theme
  std::string visual;    // object template of the arena art (children "Region0".. are the regions)
  std::string obstacle;  // object template of one pillar
  std::vector<float> regionExtents{4.0f, 6.0f, 9.0f, 12.0f};  // half-widths, innermost first
  std::vector<float> collapseIntervals{20.0f, 20.0f, 20.0f};  // seconds before collapses 0, 1, 2
  float finalRegionSeconds = 20.0f;                           // seconds before the last collapse
  float warningSeconds = 5.0f;                                // shortest warning
  float obstacleRadius = 0.7f;
  std::vector<engine::Vec2> sockets;  // pillar places (x, z) before rotation and mirroring
  std::vector<ArenaLayout> layouts;
  std::vector<engine::Vec3> twoPlayerSpawns;
  std::vector<engine::Vec3> threePlayerSpawns;
  std::vector<engine::Vec3> fourPlayerSpawns;
};

class ArenaDefinition {
 public:
  explicit ArenaDefinition(ArenaDefinitionData data);

  // Null with `error` set when the data has the wrong shape or breaks the id rules above.
  static std::shared_ptr<ArenaDefinition> FromJson(const nlohmann::json& doc, std::string& error);

  const ArenaDefinitionData& Data() const { return data_; }
  std::int32_t ArenaId() const { return data_.arenaId; }
  const std::string& DisplayName() const { return data_.displayName; }
  VoidTheme Theme() const;
  // Never null: the authored theme or the default one.
  const VoidThemeDefinition& ThemeDefinition() const;
  const std::string& Visual() const { return data_.visual; }
  const std::string& Obstacle() const { return data_.obstacle; }
  int RegionCount() const { return static_cast<int>(data_.regionExtents.size()); }
  int LayoutCount() const { return static_cast<int>(data_.layouts.size()); }
  int SocketCount() const { return static_cast<int>(data_.sockets.size()); }
  float ObstacleRadius() const { return data_.obstacleRadius; }
  float WarningSeconds() const { return data_.warningSeconds; }

  // Half-width of `region`; 0 when the arena has no such region.
  float Extent(int region) const;
  // Seconds before the collapse of `phase`: finalRegionSeconds for the last region, else that
  // entry of collapseIntervals; NaN when the arena lacks it (the validator refuses such arenas).
  float Interval(int phase) const;
  // Null when out of range.
  const ArenaLayout* Layout(int index) const;
  // The first layout with this id; null when none.
  const ArenaLayout* ResolveLayout(std::int32_t id) const;
  // The socket position (x, z); none when out of range.
  std::optional<engine::Vec2> Socket(int index) const;
  // Ground-plane position of the layout's index-th pillar: mirrored (x negated) first, then
  // `rotation` quarter turns of (x, z) -> (-z, x) (taken modulo 4). None when the layout's entry
  // or the socket it names does not exist.
  std::optional<engine::Vec2> ResolveSocket(const ArenaLayout& layout, int index, std::int32_t rotation, bool mirror) const;
  // The innermost region whose extent is at least max(|x|, |z|); -1 outside every region or for
  // a non-finite point.
  int RegionAt(const engine::Vec2& point) const;
  // The spawn set for `count` participants: two for 2, three for 3, four for any other count.
  const std::vector<engine::Vec3>& SpawnSet(int count) const;
  // Entry `index` of that set; none when out of range.
  std::optional<engine::Vec3> Spawn(int count, int index) const;

  // Mirror then turn one ground-plane point, as ResolveSocket does.
  static engine::Vec2 Place(engine::Vec2 point, std::int32_t rotation, bool mirror);

 private:
  ArenaDefinitionData data_;
};

}  // namespace game
