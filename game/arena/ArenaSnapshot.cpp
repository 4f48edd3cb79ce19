#include "game/arena/ArenaSnapshot.h"

namespace game {

bool ArenaSnapshot::Equals(const ArenaSnapshot& other) const {
  return ArenaId == other.ArenaId && LayoutId == other.LayoutId && Rotation == other.Rotation && Phase == other.Phase &&
         SafeRegionMask == other.SafeRegionMask && WarningRegion == other.WarningRegion && Round == other.Round &&
         Mirror == other.Mirror && WarningStartedAt == other.WarningStartedAt && CollapseAt == other.CollapseAt;
}

}  // namespace game
