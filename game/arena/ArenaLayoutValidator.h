#pragma once
// Decides whether an arena, with one of its layouts at a given rotation and mirroring, is fit to
// play: the collapse timing, the pillars' places and spacing, the spawn points of 2, 3 and 4
// players with room to escape, and safe ground that stays in one piece at every stage of the
// collapse. A pure function of the authored data; it never throws.
//
// Every failure reads "Invalid arena/layout configuration" except a walled-off piece of safe
// ground, "Layout creates an unreachable safe pocket". Check() also names the rule that failed,
// for authors and tests; the message is the only thing the game shows or raises.
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

class ArenaDefinition;

// The rules in the order they are checked.
enum class ArenaLayoutRule : std::int32_t {
  None = 0,
  MissingArena,
  RegionCount,          // not exactly four regions
  NoLayouts,
  LayoutIds,            // a layout id of 0 or one used twice
  ObstacleRadius,       // not a finite number above 0
  WarningSeconds,       // not a finite number above 0
  RegionExtent,         // not finite, not growing from above 3, or beyond MaximumExtent
  CollapseInterval,     // missing, not finite, not longer than the warning or beyond MaximumInterval
  UnknownLayout,
  Rotation,             // outside 0..3
  SocketCount,          // fewer than 3 or more than 5 pillars
  TransformNotAllowed,  // turned or mirrored against the layout's permission
  SocketIndex,          // out of range or used twice
  PillarOutsideRegions, // not finite or outside every region
  PillarNearCentre,
  PillarSticksOut,      // crosses the outer edge of its region
  PillarReachesInward,  // crosses into the next region in
  PillarSpacing,
  SpawnSetSize,         // a set holds fewer points than its player count
  SpawnOutside,         // not finite, outside the regions or within 1 of the outer edge
  SpawnClearance,       // too close to a pillar
  SpawnSpacing,         // too close to an earlier spawn point of its set
  SpawnEscape,          // fewer than 4 of the 8 escape directions free
  SpawnFairness,        // pillar clearances of one set differ by more than 4
  UnreachablePocket,
};

const char* ToString(ArenaLayoutRule rule);

struct ArenaLayoutCheck {
  bool Valid = false;
  ArenaLayoutRule FailedRule = ArenaLayoutRule::None;
  // Empty when valid, else one of the two messages.
  std::string Message;
};

class ArenaLayoutValidator {
 public:
  static constexpr std::string_view InvalidConfigurationMessage = "Invalid arena/layout configuration";
  static constexpr std::string_view UnreachablePocketMessage = "Layout creates an unreachable safe pocket";
  static constexpr float PlayerClearance = 0.55f;
  static constexpr int RequiredRegionCount = 4;
  static constexpr float MinimumInnerExtent = 3.0f;
  // Keeps the reachability grid small ((2 * 2 * 64) + 1 cells a side at most).
  static constexpr float MaximumExtent = 64.0f;
  // Seconds; keeps every time of the timeline far inside what a received snapshot may hold.
  static constexpr float MaximumInterval = 3600.0f;
  static constexpr int MinimumPillars = 3;
  static constexpr int MaximumPillars = 5;
  static constexpr float MinimumSpawnSpacing = 6.0f;
  static constexpr float GridSpacing = 0.5f;

  // True when valid, `error` then empty; false with `error` set to one of the two messages.
  static bool Validate(const ArenaDefinition* arena, std::int32_t layoutId, std::int32_t rotation, bool mirror,
                       std::string& error);
  static ArenaLayoutCheck Check(const ArenaDefinition* arena, std::int32_t layoutId, std::int32_t rotation, bool mirror);

  // Every layout of the arena at every rotation and mirroring it allows. On failure `error` holds
  // the message and `where` (when given) names the layout, rotation, mirror and rule.
  static bool ValidateEveryPlacement(const ArenaDefinition& arena, std::string& error, std::string* where = nullptr);
};

}  // namespace game
