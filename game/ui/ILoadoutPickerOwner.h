#pragma once
// What the loadout picker needs of the participant that owns it in an online room (the local
// player's networked participant): whether it may still change its loadout and the loadout the
// host holds for it. The picker keeps an engine::Ref to it, so "the owner still exists" is the
// handle not being empty. Offline pickers have no owner.
#include "game/spells/PlayerLoadout.h"

namespace game {

class ILoadoutPickerOwner {
 public:
  virtual ~ILoadoutPickerOwner() = default;
  // False once the match has started and the room loadout is locked.
  virtual bool CanSelectLoadout() const = 0;
  // The loadout the host has confirmed for this participant.
  virtual PlayerLoadout AuthoritativeLoadout() const = 0;
};

}  // namespace game
