#pragma once
// Every collapsing arena of the game, in menu order, and the fixed platform of SuddenSkorrun.
// Loaded from the resource "ArenaCatalog":
//   { "fixedArena": "Arenas/Convergence" | {...},
//     "arenas": ["Arenas/EmberRing", {...inline definition...}, ...] }
// Loading is forgiving per entry and strict per arena: an entry that does not load, has an id
// of 0 or an id already taken, or has a layout that fails the layout validator at any rotation
// or mirroring it allows is left out with an error in the log, so no round can fail on it later.
// Load() never returns null: a missing or empty catalog logs an error and gives the built-in one.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/arena/ArenaDefinition.h"
#include "game/arena/FixedArenaDefinition.h"

namespace game {

struct ArenaSnapshot;

// An integer in [min, max); the engine's uniform range in the game, a script in tests.
using ArenaRandomRange = std::function<int(int min, int max)>;

class ArenaCatalog {
 public:
  static constexpr const char* ResourceName = "ArenaCatalog";
  // Id of the built-in fallback arena; authored arenas should not use it.
  static constexpr std::int32_t BuiltInArenaId = 9000;

  ArenaCatalog() = default;
  // Null arenas are dropped; a null fixed arena becomes the built-in one.
  ArenaCatalog(std::vector<std::shared_ptr<const ArenaDefinition>> arenas,
               std::shared_ptr<const FixedArenaDefinition> fixedArena);

  static std::shared_ptr<ArenaCatalog> FromJson(const nlohmann::json& doc, std::string& error);
  // The current world's "ArenaCatalog", or the built-in catalog when it is missing or empty.
  static std::shared_ptr<const ArenaCatalog> Load();
  // One plain arena (default extents and timing, four pillars) and the built-in fixed platform.
  static std::shared_ptr<const ArenaCatalog> BuiltIn();
  static std::shared_ptr<const ArenaDefinition> BuiltInArena();

  int Count() const { return static_cast<int>(arenas_.size()); }
  // Null when out of range.
  std::shared_ptr<const ArenaDefinition> At(int index) const;
  // The first arena with this id; null when none (0 is never an arena).
  std::shared_ptr<const ArenaDefinition> Resolve(std::int32_t arenaId) const;
  // The requested arena when the catalog has it, else a uniformly random one; null only for an
  // empty catalog.
  std::shared_ptr<const ArenaDefinition> Select(std::int32_t requested, const ArenaRandomRange& random) const;
  const FixedArenaDefinition& FixedArena() const { return *fixedArena_; }

  // No arena clock runs for decades: a time beyond this many seconds is corrupt.
  static constexpr double MaxSnapshotTime = 1.0e9;

  // The full check of a snapshot received from another device before anything uses it. The
  // all-zero snapshot is the fixed platform (accepted, `arena` null); an ArenaId of 0 with any
  // other field set is refused. Otherwise the arena and layout must exist, Round be at least 0,
  // Rotation be 0..3 and allowed by the layout, Mirror allowed, Phase 0..regions, SafeRegionMask
  // exactly the inner (regions - Phase) bits, WarningRegion -1 or the outermost safe region,
  // both times finite and within MaxSnapshotTime, no warning time without a warning, no collapse
  // before its warning nor after the last region, and the placement must pass the layout
  // validator. On failure `arena` is untouched and `reason` (when given) says what was wrong.
  bool TryResolveSnapshot(const ArenaSnapshot& snapshot, std::shared_ptr<const ArenaDefinition>& arena,
                          std::string* reason = nullptr) const;

 private:
  std::vector<std::shared_ptr<const ArenaDefinition>> arenas_;
  std::shared_ptr<const FixedArenaDefinition> fixedArena_ = FixedArenaDefinition::BuiltIn();
};

}  // namespace game
