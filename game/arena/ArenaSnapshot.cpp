#include "game/arena/ArenaSnapshot.h"

#include <bit>
#include <cstdint>

namespace game {
namespace {
// Bit for bit: a NaN equals itself (a refused snapshot is recognised when it comes again) and
// -0 differs from 0, as on the wire.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
}  // namespace

bool ArenaSnapshot::Equals(const ArenaSnapshot& other) const {
  return ArenaId == other.ArenaId && LayoutId == other.LayoutId && Rotation == other.Rotation && Phase == other.Phase &&
         SafeRegionMask == other.SafeRegionMask && WarningRegion == other.WarningRegion && Round == other.Round &&
         Mirror == other.Mirror && SameBits(WarningStartedAt, other.WarningStartedAt) &&
         SameBits(CollapseAt, other.CollapseAt);
}

bool ArenaSnapshot::IsFixedPlatform() const { return Equals(ArenaSnapshot{}); }

}  // namespace game
