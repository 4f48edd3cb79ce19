// The 45-byte arena snapshot a client receives from the host: decoded, then checked against the
// shipped arena catalog. A snapshot that passes both must be one the arena can apply.
#include <algorithm>
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaGameplayState.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/arena/ArenaSnapshot.h"
#include "game/arena/ArenaSnapshotWire.h"

namespace {

bool Finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Checks run from simple fields to derived geometry, and a failed one aborts, so later lines may
// rely on earlier ones.
void CheckApplicable(const game::ArenaDefinition& arena, const game::ArenaSnapshot& s) {
  using fuzz::Check;
  const int regions = arena.RegionCount();
  Check(s.Phase >= 0 && s.Phase <= regions, "phase within the arena's regions");
  Check(s.Rotation >= 0 && s.Rotation <= 3, "rotation is a quarter turn count");
  Check(s.Round >= 0, "round not negative");
  // Each phase removes the highest region bit: 4 regions at phase 1 give (1 << 3) - 1 = 7, regions
  // 0 to 2. The phase check above keeps the shift count from going negative.
  Check(s.SafeRegionMask == (1 << (regions - s.Phase)) - 1, "mask matches the phase");
  // With 4 regions at phase 1 the warning may only be on region 2. Once all have collapsed the
  // formula itself gives -1, so no warning is possible.
  Check(s.WarningRegion == -1 || s.WarningRegion == regions - 1 - s.Phase, "warning on the outermost safe region");
  Check(s.WarningRegion != -1 || s.WarningStartedAt == 0.0, "no warning time without a warning");
  Check(s.WarningRegion == -1 || s.CollapseAt >= s.WarningStartedAt, "collapse not before its warning");
  Check(std::isfinite(s.WarningStartedAt) && std::isfinite(s.CollapseAt), "finite times");
  const game::ArenaLayout* layout = arena.ResolveLayout(s.LayoutId);
  Check(layout != nullptr, "layout exists");

  const auto boxes = game::ArenaGeometryPlan::Build(arena, s);
  int pillars = 0;
  for (const auto& box : boxes) {
    Check(Finite(box.Center) && Finite(box.Size), "geometry is finite", box.Name);
    // rfind with position 0 matches only at the start, making this a prefix test.
    pillars += box.Name.rfind("Pillar", 0) == 0 ? 1 : 0;
  }
  Check(pillars == layout->Count(), "one pillar per socket of the layout");

  const float safe = game::ArenaGameplayState::SafeExtent(&arena, s);
  Check(std::isfinite(safe) && safe >= 0.0f, "safe extent finite and not negative");
  // Ties the extent to the mask in both directions: zero exactly when no region is left.
  Check((safe > 0.0f) == (s.SafeRegionMask != 0), "safe ground exactly while a region is safe");
  if (s.SafeRegionMask != 0) {
    Check(game::ArenaGameplayState::Contains(&arena, s, {0.0f, 1.0f, 0.0f}, 0.0f), "the centre is safe");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using game::ArenaSnapshotWire;
  fuzz::QuietWorld();
  // Loaded on the first input only and kept for the run; QuietWorld comes first so that a world is
  // current.
  static const auto catalog = game::ArenaCatalog::Load();

  game::ArenaSnapshot snapshot;
  if (!ArenaSnapshotWire::TryDecode({data, size}, snapshot)) return 0;
  const auto again = ArenaSnapshotWire::Encode(snapshot);
  // The size is compared first, so that std::equal does not read past the end of a shorter input.
  fuzz::Check(size == ArenaSnapshotWire::Size && std::equal(again.begin(), again.end(), data),
              "an accepted snapshot encodes back to the same bytes");
  fuzz::Check(snapshot.Equals(snapshot), "a snapshot equals itself");

  std::shared_ptr<const game::ArenaDefinition> arena;
  std::string reason;
  if (!catalog->TryResolveSnapshot(snapshot, arena, &reason)) {
    fuzz::Check(!reason.empty(), "a refusal says why");
    return 0;
  }
  // Resolving can succeed without an arena, so this case must leave before the dereferences below.
  if (!arena) {
    fuzz::Check(snapshot.IsFixedPlatform(), "only the all-zero snapshot means the fixed platform");
    return 0;
  }
  fuzz::Check(arena->ArenaId() == snapshot.ArenaId, "the resolved arena is the one named");
  CheckApplicable(*arena, snapshot);
  return 0;
}
