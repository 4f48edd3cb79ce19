/*
 * Stores one arrangement of pillars as given: repeated or out-of-range sockets are accepted here,
 * and the validator's placement step turns them down later.
 */
#include "game/arena/ArenaLayout.h"

namespace game {

ArenaLayout::ArenaLayout(std::int32_t id, std::vector<std::int32_t> sockets) : ArenaLayout(id, std::move(sockets), true, true) {}

ArenaLayout::ArenaLayout(std::int32_t id, std::vector<std::int32_t> sockets, bool allowRotation, bool allowMirror)
    : id_(id), sockets_(std::move(sockets)), allowRotation_(allowRotation), allowMirror_(allowMirror) {}

std::int32_t ArenaLayout::Socket(int index) const {
  return index >= 0 && index < Count() ? sockets_[static_cast<std::size_t>(index)] : -1;
}

}  // namespace game
