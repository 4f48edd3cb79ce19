#pragma once
// The loadout picker's owner in an online room: the local player's networked participant as
// the picker sees it (the host's loadout for it, and whether it may still change it). It sits
// on the participant's object, so it goes with it and the picker's handle reads empty.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/ui/ILoadoutPickerOwner.h"

namespace game {

class NetworkParticipant;

class OnlineRoomLoadoutOwner final : public engine::Component, public ILoadoutPickerOwner {
 public:
  // The owner on the participant's object, added once.
  static OnlineRoomLoadoutOwner& For(NetworkParticipant& participant);

  PlayerLoadout AuthoritativeLoadout() const override;
  bool CanSelectLoadout() const override;

 private:
  engine::Ref<NetworkParticipant> participant_;
};

}  // namespace game
