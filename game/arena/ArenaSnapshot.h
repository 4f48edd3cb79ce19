#pragma once
// The whole replicated state of the arena at one moment. The all-zero snapshot means "no
// collapsing arena": the scene's fixed platform is in use. Times are on the authority's arena
// clock (network server time on the online host, scaled game time offline).
#include <cstdint>

namespace game {

struct ArenaSnapshot {
  std::int32_t ArenaId = 0;         // 0: fixed platform
  std::int32_t LayoutId = 0;
  std::int32_t Rotation = 0;        // quarter turns 0..3 of the sockets
  std::int32_t Phase = 0;           // regions collapsed so far, 0..4
  std::int32_t SafeRegionMask = 0;  // bit i set while region i is safe; 0 fully collapsed
  std::int32_t WarningRegion = 0;   // region under warning, -1 none (0 only in the all-zero form)
  std::int32_t Round = 0;           // the round it was prepared for
  bool Mirror = false;              // x negated before the rotation
  double WarningStartedAt = 0.0;    // 0 when no warning
  double CollapseAt = 0.0;          // 0 before combat and after the last collapse

  // Field by field, times compared bit for bit (so a snapshot always equals itself).
  bool Equals(const ArenaSnapshot& other) const;
  // The all-zero form: no collapsing arena, the fixed platform.
  bool IsFixedPlatform() const;
  bool operator==(const ArenaSnapshot& other) const { return Equals(other); }

  // The one routine for both directions of the wire form (see ArenaSnapshotWire): the
  // serializer's SerializeValue(field) reads or writes each field in wire order, which puts
  // Mirror fourth.
  template <class Serializer>
  void NetworkSerialize(Serializer& serializer) {
    serializer.SerializeValue(ArenaId);
    serializer.SerializeValue(LayoutId);
    serializer.SerializeValue(Rotation);
    serializer.SerializeValue(Mirror);
    serializer.SerializeValue(Phase);
    serializer.SerializeValue(SafeRegionMask);
    serializer.SerializeValue(WarningRegion);
    serializer.SerializeValue(Round);
    serializer.SerializeValue(WarningStartedAt);
    serializer.SerializeValue(CollapseAt);
  }
};

}  // namespace game
