#pragma once
// The authority's pure model of a collapsing arena: picks each round's layout, rotation and
// mirroring, and advances the collapse timeline. Regions collapse from the outside in; each is
// warned at least WarningSeconds before it goes, and at most one step (warning or collapse)
// happens per Tick, however late the tick comes.
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "engine/core/Math.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaSnapshot.h"

namespace game {

// Broken authored data: an arena or layout that fails the layout validator. Carries the
// validator's message.
class ArenaConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArenaGameplayState {
 public:
  // Sets the match's arena (null forgets it), zeroes the snapshot, combat not started.
  void BeginMatch(std::shared_ptr<const ArenaDefinition> definition);
  // Draws the round's layout (never last round's when there is a choice), then its rotation and
  // mirroring, each only when the layout allows it, validates the placement and resets the
  // snapshot to pre-combat. Throws ArenaConfigurationError, with the state unchanged, when there
  // is no arena, nothing to draw or the placement fails validation.
  void BeginRound(std::int32_t round, const ArenaRandomRange& random);
  // Starts the timeline once per round: the first collapse is due Interval(0) after `now`.
  // Ignored before BeginRound and for a non-finite `now`.
  void StartCombat(double now);
  // Advances the timeline to `now`; true when the snapshot changed.
  bool Tick(double now);

  const std::shared_ptr<const ArenaDefinition>& Definition() const { return definition_; }
  const ArenaSnapshot& Snapshot() const { return snapshot_; }
  bool CombatStarted() const { return combatStarted_; }

  // Half-width of the safe square: Extent(RegionCount - 1 - Phase) while any region is safe,
  // else 0 (also 0 without an arena or for a phase the arena does not have).
  static float SafeExtent(const ArenaDefinition* definition, const ArenaSnapshot& snapshot);
  // On safe ground: some region safe, a finite point at a height of at least 0.5, and |x| and
  // |z| both at most SafeExtent - clearance.
  static bool Contains(const ArenaDefinition* definition, const ArenaSnapshot& snapshot, const engine::Vec3& point,
                       float clearance);

 private:
  const ArenaLayout* DrawLayout(const ArenaRandomRange& random) const;

  std::shared_ptr<const ArenaDefinition> definition_;
  ArenaSnapshot snapshot_;
  bool combatStarted_ = false;
};

}  // namespace game
