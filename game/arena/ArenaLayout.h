#pragma once
// One arrangement of pillars of an arena: which of the arena's sockets hold a pillar, and whether
// the round may turn or mirror it. Id 0 is reserved ("no layout" in a snapshot).
#include <cstdint>
#include <vector>

namespace game {

class ArenaLayout {
 public:
  ArenaLayout() = default;
  // Rotation and mirroring allowed.
  ArenaLayout(std::int32_t id, std::vector<std::int32_t> sockets);
  ArenaLayout(std::int32_t id, std::vector<std::int32_t> sockets, bool allowRotation, bool allowMirror);

  std::int32_t Id() const { return id_; }
  int Count() const { return static_cast<int>(sockets_.size()); }
  // The arena socket index held at `index`; -1 when `index` is out of range (never a valid socket).
  std::int32_t Socket(int index) const;
  const std::vector<std::int32_t>& Sockets() const { return sockets_; }
  bool AllowRotation() const { return allowRotation_; }
  bool AllowMirror() const { return allowMirror_; }

 private:
  std::int32_t id_ = 0;
  std::vector<std::int32_t> sockets_;
  bool allowRotation_ = true;
  bool allowMirror_ = true;
};

}  // namespace game
