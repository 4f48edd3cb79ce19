#pragma once
// What the loadout picker needs of the local player's networked participant in an online room:
// the loadout the host holds for it, and whether it may still change it (it owns the
// participant, the room is waiting and the selection is not locked). Whether the owner still
// exists is its handle: the picker holds an engine::Ref, empty once the participant is gone.
#include "game/spells/PlayerLoadout.h"

namespace game {

class ILoadoutPickerOwner {
 public:
  virtual ~ILoadoutPickerOwner() = default;
  virtual PlayerLoadout AuthoritativeLoadout() const = 0;
  virtual bool CanSelectLoadout() const = 0;
};

}  // namespace game
