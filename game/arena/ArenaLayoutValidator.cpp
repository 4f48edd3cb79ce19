/*
 * Runs a fixed sequence of rules over an arena, one layout and one placement, and stops at the
 * first that fails. The order carries meaning: later rules index four extents and measure against
 * the obstacle radius, so the region count and the basic numbers are settled first. PlacePillars
 * then resolves the sockets once, and its list feeds the spawn checks for 2, 3 and 4 players and
 * the flood fill for each stage of the collapse. Nothing is kept between calls.
 * ValidateEveryPlacement repeats the whole sequence for each placement a layout permits.
 */
#include "game/arena/ArenaLayoutValidator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "game/arena/ArenaDefinition.h"

namespace game {
namespace {

using engine::Vec2;
using engine::Vec3;
using Rule = ArenaLayoutRule;

constexpr float kCentreMargin = 2.0f;          // a pillar's edge stays this far from the centre
constexpr float kPillarGap = 0.5f;             // free gap between two wizard-widened pillars
constexpr float kSpawnEdgeMargin = 1.0f;       // spawn points stay this far inside the outer edge
constexpr float kSpawnPillarMargin = 2.0f;     // spawn to pillar edge
constexpr float kEscapeLength = 5.0f;
constexpr float kEscapeMargin = 0.25f;
constexpr int kEscapeDirections = 8;
constexpr int kRequiredFreeDirections = 4;
constexpr float kFairnessSpread = 4.0f;

struct Pillar {
  Vec2 position;
  int region = -1;
};

float Reach(const Vec2& p) { return std::max(std::fabs(p.x), std::fabs(p.y)); }
// Drops the height; the world's z becomes the y of the planar point.
Vec2 Planar(const Vec3& p) { return Vec2(p.x, p.z); }

ArenaLayoutCheck Fail(Rule rule) {
  const auto message =
      rule == Rule::UnreachablePocket ? ArenaLayoutValidator::UnreachablePocketMessage : ArenaLayoutValidator::InvalidConfigurationMessage;
  return ArenaLayoutCheck{false, rule, std::string(message)};
}

bool IsPositiveFinite(float value) { return std::isfinite(value) && value > 0.0f; }

bool LayoutIdsAreUnique(const ArenaDefinition& arena) {
  std::set<std::int32_t> ids;
  for (int i = 0; i < arena.LayoutCount(); ++i) {
    const std::int32_t id = arena.Layout(i)->Id();
    // Insert reports false for an id already in the set, which catches the second use of it.
    if (id == 0 || !ids.insert(id).second) return false;
  }
  return true;
}

Rule CheckTiming(const ArenaDefinition& arena) {
  const float warning = arena.WarningSeconds();
  // Starting from the minimum makes the innermost extent pass the same strict test as the others:
  // it must exceed 3, and each further one must exceed the one before it. The flood fill relies on
  // this for a grid of useful size.
  float previous = ArenaLayoutValidator::MinimumInnerExtent;
  for (int i = 0; i < ArenaLayoutValidator::RequiredRegionCount; ++i) {
    const float extent = arena.Extent(i);
    if (!std::isfinite(extent) || !(extent > previous) || extent > ArenaLayoutValidator::MaximumExtent) {
      return Rule::RegionExtent;
    }
    const float interval = arena.Interval(i);
    // An interval must be strictly longer than the warning, so a warning fits inside it with time
    // to spare.
    if (!std::isfinite(interval) || !(interval > warning) || interval > ArenaLayoutValidator::MaximumInterval) {
      return Rule::CollapseInterval;
    }
    previous = extent;
  }
  return Rule::None;
}

// Appends to `pillars` in layout order and stops at the first broken rule, so after a failure the
// list holds just the pillars accepted before it. Each new pillar is compared with the earlier
// ones, which covers every pair once.
Rule PlacePillars(const ArenaDefinition& arena, const ArenaLayout& layout, std::int32_t rotation, bool mirror,
                  std::vector<Pillar>& pillars) {
  const float r = arena.ObstacleRadius();
  // Centre to centre: each pillar is widened by the player's clearance, then the gap is added.
  // With a radius of 1 this gives 2 * (1 + 0.55) + 0.5 = 3.6.
  const float minimumSpacing = 2.0f * (r + ArenaLayoutValidator::PlayerClearance) + kPillarGap;
  std::set<std::int32_t> used;
  for (int n = 0; n < layout.Count(); ++n) {
    const std::int32_t socket = layout.Socket(n);
    if (socket < 0 || socket >= arena.SocketCount() || !used.insert(socket).second) return Rule::SocketIndex;
    const Vec2 p = *arena.ResolveSocket(layout, n, rotation, mirror);
    const int region = arena.RegionAt(p);
    if (region < 0) return Rule::PillarOutsideRegions;
    // Straight-line distance here, unlike the square measure used for region edges. It also keeps
    // the centre cell open, where the flood fill starts.
    if (glm::length(p) < r + kCentreMargin) return Rule::PillarNearCentre;
    // Together with the next test this holds the whole pillar inside one region, so it can vanish
    // with that region. With extents 5 and 10 and a radius of 1, a pillar of region 1 needs a
    // reach from 6 to 9. Region 0 has no inner edge to cross.
    if (Reach(p) + r > arena.Extent(region)) return Rule::PillarSticksOut;
    if (region > 0 && Reach(p) - r < arena.Extent(region - 1)) return Rule::PillarReachesInward;
    for (const Pillar& earlier : pillars) {
      if (glm::length(p - earlier.position) < minimumSpacing) return Rule::PillarSpacing;
    }
    pillars.push_back(Pillar{p, region});
  }
  return Rule::None;
}

// Distance from `pillar` to the segment of kEscapeLength leaving `from` along unit `direction`.
float DistanceToEscape(const Vec2& from, const Vec2& direction, const Vec2& pillar) {
  const Vec2 offset = pillar - from;
  // Clamping the projection picks the nearest point of the segment rather than of the endless
  // line. A pillar behind the start is measured from the start itself; one 7 straight ahead is
  // measured from the end at 5, giving 2.
  const float along = std::clamp(glm::dot(offset, direction), 0.0f, kEscapeLength);
  return glm::length(offset - direction * along);
}

// Tries eight directions 45 degrees apart, beginning along +x. Only pillars block a direction; the
// arena's outer edge plays no part in the count.
int FreeEscapeDirections(const Vec2& from, const std::vector<Pillar>& pillars, float r) {
  int free = 0;
  for (int i = 0; i < kEscapeDirections; ++i) {
    const double angle = i * (2.0 * std::numbers::pi / kEscapeDirections);
    const Vec2 direction(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    bool blocked = false;
    for (const Pillar& pillar : pillars) {
      // The path needs more than the margin beside the pillar's edge; a distance of exactly r +
      // kEscapeMargin counts as blocked.
      blocked = blocked || DistanceToEscape(from, direction, pillar.position) <= r + kEscapeMargin;
    }
    if (!blocked) ++free;
  }
  return free;
}

// Looks at the first `count` points of the set only; extra points are neither tested nor counted
// towards fairness.
Rule CheckSpawnSet(const ArenaDefinition& arena, int count, const std::vector<Pillar>& pillars) {
  const auto& set = arena.SpawnSet(count);
  if (static_cast<int>(set.size()) < count) return Rule::SpawnSetSize;
  const float r = arena.ObstacleRadius();
  const float outerLimit = arena.Extent(ArenaLayoutValidator::RequiredRegionCount - 1) - kSpawnEdgeMargin;
  float smallest = INFINITY;
  float largest = -INFINITY;
  for (int k = 0; k < count; ++k) {
    const Vec3& spawn = set[static_cast<std::size_t>(k)];
    const Vec2 at = Planar(spawn);
    // The finite test comes first so that RegionAt's answer is not relied on for a NaN or infinite
    // point.
    if (!engine::IsFinite(spawn) || arena.RegionAt(at) < 0 || Reach(at) > outerLimit) return Rule::SpawnOutside;
    float clearance = INFINITY;
    // Distance to the nearest pillar's centre, which is why the radius is added to the margin in
    // the comparison below.
    for (const Pillar& pillar : pillars) clearance = std::min(clearance, glm::length(at - pillar.position));
    if (clearance < r + kSpawnPillarMargin) return Rule::SpawnClearance;
    for (int j = 0; j < k; ++j) {
      // Measured in all three axes, so a difference in height adds to the spacing.
      if (glm::length(spawn - set[static_cast<std::size_t>(j)]) < ArenaLayoutValidator::MinimumSpawnSpacing) {
        return Rule::SpawnSpacing;
      }
    }
    if (FreeEscapeDirections(at, pillars, r) < kRequiredFreeDirections) return Rule::SpawnEscape;
    smallest = std::min(smallest, clearance);
    largest = std::max(largest, clearance);
  }
  // Compares the best and worst placed players: nearest pillars at 4 and 9 differ by 5 and fail.
  // Check() has already required at least three pillars, so both values are finite here.
  if (largest - smallest > kFairnessSpread) return Rule::SpawnFairness;
  return Rule::None;
}

// Flood fill over the ground left while the regions outside `region` are gone; pillars of those
// regions are gone with them.
bool SafeGroundIsConnected(const ArenaDefinition& arena, int region, const std::vector<Pillar>& pillars) {
  const float clearance = ArenaLayoutValidator::PlayerClearance;
  const float spacing = ArenaLayoutValidator::GridSpacing;
  // Whole cells on each side of the centre, after pulling the edge in by the player's clearance.
  // An extent of 10 gives floor(9.45 / 0.5) = 18, hence 37 cells a side with the outermost points
  // at 9.
  const int a = static_cast<int>(std::floor((arena.Extent(region) - clearance) / spacing));
  const int w = 2 * a + 1;
  const float blockRadius = arena.ObstacleRadius() + clearance;
  auto cellPoint = [&](int col, int row) { return Vec2((col - a) * spacing, (row - a) * spacing); };

  std::vector<char> free(static_cast<std::size_t>(w) * static_cast<std::size_t>(w), 1);
  int freeCount = 0;
  for (int row = 0; row < w; ++row) {
    for (int col = 0; col < w; ++col) {
      const Vec2 p = cellPoint(col, row);
      bool blocked = false;
      for (const Pillar& pillar : pillars) {
        // Widening the pillar by the clearance lets the player be treated as a point. The region
        // test drops pillars whose ground has already collapsed.
        blocked = blocked || (pillar.region <= region && glm::length(p - pillar.position) <= blockRadius);
      }
      free[static_cast<std::size_t>(row * w + col)] = blocked ? 0 : 1;
      if (!blocked) ++freeCount;
    }
  }

  std::vector<int> queue;
  queue.reserve(static_cast<std::size_t>(freeCount));
  auto visit = [&](int col, int row) {
    if (col < 0 || row < 0 || col >= w || row >= w) return;
    char& cell = free[static_cast<std::size_t>(row * w + col)];
    if (!cell) return;
    // Cleared when queued, not when taken out, so a cell with several open neighbours enters the
    // queue once. Without that, freeCount would be lowered more than once for it.
    cell = 0;
    queue.push_back(row * w + col);
  };
  // Starts at the world centre, which no pillar covers: they stay r + 2 away, while a cell is
  // blocked within r + 0.55.
  visit(a, a);
  // The queue grows inside the loop, so it is walked by index; an iterator would not survive a
  // reallocation.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int col = queue[head] % w;
    const int row = queue[head] / w;
    --freeCount;
    // Steps go along the axes only, so two areas that touch just at a corner count as separate.
    visit(col - 1, row);
    visit(col + 1, row);
    visit(col, row - 1);
    visit(col, row + 1);
  }
  // Free cells the fill did not reach leave the count above zero: those are the pockets.
  return freeCount == 0;
}

}  // namespace

const char* ToString(ArenaLayoutRule rule) {
  switch (rule) {
    case Rule::None: return "None";
    case Rule::MissingArena: return "MissingArena";
    case Rule::RegionCount: return "RegionCount";
    case Rule::NoLayouts: return "NoLayouts";
    case Rule::LayoutIds: return "LayoutIds";
    case Rule::ObstacleRadius: return "ObstacleRadius";
    case Rule::WarningSeconds: return "WarningSeconds";
    case Rule::RegionExtent: return "RegionExtent";
    case Rule::CollapseInterval: return "CollapseInterval";
    case Rule::UnknownLayout: return "UnknownLayout";
    case Rule::Rotation: return "Rotation";
    case Rule::SocketCount: return "SocketCount";
    case Rule::TransformNotAllowed: return "TransformNotAllowed";
    case Rule::SocketIndex: return "SocketIndex";
    case Rule::PillarOutsideRegions: return "PillarOutsideRegions";
    case Rule::PillarNearCentre: return "PillarNearCentre";
    case Rule::PillarSticksOut: return "PillarSticksOut";
    case Rule::PillarReachesInward: return "PillarReachesInward";
    case Rule::PillarSpacing: return "PillarSpacing";
    case Rule::SpawnSetSize: return "SpawnSetSize";
    case Rule::SpawnOutside: return "SpawnOutside";
    case Rule::SpawnClearance: return "SpawnClearance";
    case Rule::SpawnSpacing: return "SpawnSpacing";
    case Rule::SpawnEscape: return "SpawnEscape";
    case Rule::SpawnFairness: return "SpawnFairness";
    case Rule::UnreachablePocket: return "UnreachablePocket";
  }
  // Reached by a value outside the enumeration, such as a cast integer.
  return "Unknown";
}

ArenaLayoutCheck ArenaLayoutValidator::Check(const ArenaDefinition* arena, std::int32_t layoutId, std::int32_t rotation,
                                             bool mirror) {
  if (!arena) return Fail(Rule::MissingArena);
  if (arena->RegionCount() != RequiredRegionCount) return Fail(Rule::RegionCount);
  if (arena->LayoutCount() == 0) return Fail(Rule::NoLayouts);
  if (!LayoutIdsAreUnique(*arena)) return Fail(Rule::LayoutIds);
  if (!IsPositiveFinite(arena->ObstacleRadius())) return Fail(Rule::ObstacleRadius);
  if (!IsPositiveFinite(arena->WarningSeconds())) return Fail(Rule::WarningSeconds);
  if (const Rule rule = CheckTiming(*arena); rule != Rule::None) return Fail(rule);

  const ArenaLayout* layout = arena->ResolveLayout(layoutId);
  if (!layout) return Fail(Rule::UnknownLayout);
  if (rotation < 0 || rotation > 3) return Fail(Rule::Rotation);
  if (layout->Count() < MinimumPillars || layout->Count() > MaximumPillars) return Fail(Rule::SocketCount);
  // The untouched placement, rotation 0 without mirroring, passes whatever the layout permits.
  if ((rotation != 0 && !layout->AllowRotation()) || (mirror && !layout->AllowMirror())) {
    return Fail(Rule::TransformNotAllowed);
  }

  std::vector<Pillar> pillars;
  if (const Rule rule = PlacePillars(*arena, *layout, rotation, mirror, pillars); rule != Rule::None) return Fail(rule);
  for (int count = 2; count <= 4; ++count) {
    if (const Rule rule = CheckSpawnSet(*arena, count, pillars); rule != Rule::None) return Fail(rule);
  }
  // Goes from the full arena down to region 0 alone. Each stage needs its own fill, since both the
  // ground and the set of standing pillars change.
  for (int region = RequiredRegionCount - 1; region >= 0; --region) {
    if (!SafeGroundIsConnected(*arena, region, pillars)) return Fail(Rule::UnreachablePocket);
  }
  return ArenaLayoutCheck{true, Rule::None, {}};
}

bool ArenaLayoutValidator::Validate(const ArenaDefinition* arena, std::int32_t layoutId, std::int32_t rotation, bool mirror,
                                    std::string& error) {
  ArenaLayoutCheck check = Check(arena, layoutId, rotation, mirror);
  // Assigned on success too, when the message is empty, so text from an earlier call does not
  // linger.
  error = std::move(check.Message);
  return check.Valid;
}

bool ArenaLayoutValidator::ValidateEveryPlacement(const ArenaDefinition& arena, std::string& error, std::string* where) {
  // With no layouts the loops below would run zero times and report success. Check() is called for
  // its failure instead; it stops before the layout id 0 is looked up.
  if (arena.LayoutCount() == 0) {
    const ArenaLayoutCheck check = Check(&arena, 0, 0, false);
    error = check.Message;
    if (where) *where = std::string("arena ") + std::to_string(arena.ArenaId()) + ": " + ToString(check.FailedRule);
    return false;
  }
  for (int i = 0; i < arena.LayoutCount(); ++i) {
    const ArenaLayout& layout = *arena.Layout(i);
    // Placements the layout forbids are skipped rather than reported. One that allows both gets 4
    // * 2 = 8 checks, a fixed one gets 1.
    const int rotations = layout.AllowRotation() ? 4 : 1;
    const int mirrors = layout.AllowMirror() ? 2 : 1;
    for (int rotation = 0; rotation < rotations; ++rotation) {
      for (int m = 0; m < mirrors; ++m) {
        const ArenaLayoutCheck check = Check(&arena, layout.Id(), rotation, m == 1);
        if (check.Valid) continue;
        error = check.Message;
        if (where) {
          *where = "arena " + std::to_string(arena.ArenaId()) + " layout " + std::to_string(layout.Id()) + " rotation " +
                   std::to_string(rotation) + (m == 1 ? " mirrored" : "") + ": " + ToString(check.FailedRule);
        }
        return false;
      }
    }
  }
  error.clear();
  return true;
}

}  // namespace game
