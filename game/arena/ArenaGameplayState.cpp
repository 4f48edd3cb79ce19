/*
 * Runs one arena's collapse timeline as a small state machine over an ArenaSnapshot. BeginMatch
 * supplies the arena, BeginRound replaces the snapshot with a validated placement, StartCombat
 * sets the first deadline, and Tick then alternates between opening a warning and removing the
 * warned region. WarningRegion tells Tick which half it is in: negative means waiting to warn,
 * otherwise waiting to collapse. Time and randomness come in as arguments, and the static queries
 * work on any snapshot handed to them.
 */
#include "game/arena/ArenaGameplayState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/arena/ArenaLayoutValidator.h"

namespace game {
namespace {

constexpr float kGroundHeight = 0.5f;

// A draw in [min, max), kept in range even if the source is not.
int Draw(const ArenaRandomRange& random, int min, int max) {
  // Without a random source every draw gives min: the first eligible layout, no rotation and no
  // mirroring.
  if (max <= min || !random) return min;
  return std::clamp(random(min, max), min, max - 1);
}

[[noreturn]] void RaiseInvalid(std::string message) { throw ArenaConfigurationError(message); }

}  // namespace

void ArenaGameplayState::BeginMatch(std::shared_ptr<const ArenaDefinition> definition) {
  definition_ = std::move(definition);
  // Also drops the last layout id, so the first round of a match has no previous layout to skip.
  snapshot_ = ArenaSnapshot{};
  combatStarted_ = false;
}

const ArenaLayout* ArenaGameplayState::DrawLayout(const ArenaRandomRange& random) const {
  const ArenaDefinition& arena = *definition_;
  const int count = arena.LayoutCount();
  // A previous id the arena does not know skips nothing, so every layout stays drawable.
  const std::int32_t previous = arena.ResolveLayout(snapshot_.LayoutId) ? snapshot_.LayoutId : 0;
  const bool skipPrevious = count > 1 && previous != 0;
  // n counts only the eligible layouts. With four layouts and the previous one at index 1, n comes
  // from 0 to 2, and n = 1 lands on index 2.
  const int n = Draw(random, 0, skipPrevious ? count - 1 : count);
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    const ArenaLayout* layout = arena.Layout(i);
    if (skipPrevious && layout->Id() == previous) continue;
    if (seen++ == n) return layout;
  }
  return nullptr;  // only with duplicate ids, which the validator refuses
}

void ArenaGameplayState::BeginRound(std::int32_t round, const ArenaRandomRange& random) {
  const std::string invalid(ArenaLayoutValidator::InvalidConfigurationMessage);
  if (!definition_ || definition_->LayoutCount() == 0) RaiseInvalid(invalid);
  const ArenaLayout* layout = DrawLayout(random);
  if (!layout) RaiseInvalid(invalid);
  const std::int32_t rotation = layout->AllowRotation() ? Draw(random, 0, 4) : 0;
  const bool mirror = layout->AllowMirror() && Draw(random, 0, 2) == 1;

  std::string error;
  if (!ArenaLayoutValidator::Validate(definition_.get(), layout->Id(), rotation, mirror, error)) RaiseInvalid(error);

  ArenaSnapshot next;
  next.ArenaId = definition_->ArenaId();
  next.LayoutId = layout->Id();
  next.Rotation = rotation;
  next.Mirror = mirror;
  next.Phase = 0;
  // One bit per region, innermost in bit 0: four regions give (1 << 4) - 1 = 15.
  next.SafeRegionMask = (1 << definition_->RegionCount()) - 1;
  next.WarningRegion = -1;
  next.Round = round;
  snapshot_ = next;
  combatStarted_ = false;
}

void ArenaGameplayState::StartCombat(double now) {
  if (combatStarted_ || !definition_ || snapshot_.ArenaId == 0 || !std::isfinite(now)) return;
  combatStarted_ = true;
  snapshot_.CollapseAt = now + definition_->Interval(0);
}

bool ArenaGameplayState::Tick(double now) {
  if (!combatStarted_ || !definition_ || !std::isfinite(now)) return false;
  const int regions = definition_->RegionCount();
  if (snapshot_.Phase >= regions) return false;
  const ArenaSnapshot before = snapshot_;
  const double warning = definition_->WarningSeconds();

  if (snapshot_.WarningRegion < 0) {
    // With CollapseAt 120 and a warning of 5, the warning opens from 115. A first tick at 118
    // moves the collapse to 123.
    if (now >= snapshot_.CollapseAt - warning) {
      snapshot_.WarningStartedAt = now;
      snapshot_.WarningRegion = regions - 1 - snapshot_.Phase;
      // A late tick still gives the full warning.
      snapshot_.CollapseAt = std::max(snapshot_.CollapseAt, now + warning);
    }
  } else if (now >= snapshot_.CollapseAt) {
    // Needs WarningRegion before the next line resets it. Losing region 3 of four turns the mask
    // from 15 into 7.
    snapshot_.SafeRegionMask &= ~(1 << snapshot_.WarningRegion);
    snapshot_.WarningRegion = -1;
    snapshot_.WarningStartedAt = 0.0;
    snapshot_.Phase += 1;
    // The next interval counts from the moment the collapse was noticed.
    snapshot_.CollapseAt = snapshot_.Phase < regions ? now + definition_->Interval(snapshot_.Phase) : 0.0;
  }
  return !(snapshot_ == before);
}

float ArenaGameplayState::SafeExtent(const ArenaDefinition* definition, const ArenaSnapshot& snapshot) {
  if (!definition || snapshot.SafeRegionMask == 0) return 0.0f;
  // Phase counts finished collapses, so a region under warning still counts as safe. Extents 4, 6,
  // 9, 12 at phase 1 give Extent(2) = 9.
  return definition->Extent(definition->RegionCount() - 1 - snapshot.Phase);
}

bool ArenaGameplayState::Contains(const ArenaDefinition* definition, const ArenaSnapshot& snapshot,
                                  const engine::Vec3& point, float clearance) {
  if (snapshot.SafeRegionMask == 0 || !engine::IsFinite(point) || point.y < kGroundHeight) return false;
  // A clearance larger than the extent makes the limit negative, and then no point passes.
  const float limit = SafeExtent(definition, snapshot) - clearance;
  return std::fabs(point.x) <= limit && std::fabs(point.z) <= limit;
}

}  // namespace game
