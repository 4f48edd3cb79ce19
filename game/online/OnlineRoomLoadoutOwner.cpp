/*
 * Forwards the loadout picker's two questions to the networked participant this component is bound
 * to, answering with a default loadout and a refusal once that participant is gone.
 */
#include "game/online/OnlineRoomLoadoutOwner.h"

#include "engine/core/Entity.h"
#include "game/netmatch/NetworkParticipant.h"

namespace game {

OnlineRoomLoadoutOwner& OnlineRoomLoadoutOwner::For(NetworkParticipant& participant) {
  OnlineRoomLoadoutOwner& owner = participant.Owner().FindOrAdd<OnlineRoomLoadoutOwner>();
  // Rebinds on each call, since FindOrAdd may return a component added earlier.
  owner.participant_ = &participant;
  return owner;
}

PlayerLoadout OnlineRoomLoadoutOwner::AuthoritativeLoadout() const {
  const NetworkParticipant* p = participant_.Get();
  return p ? p->AuthoritativeLoadout() : PlayerLoadout{};
}

bool OnlineRoomLoadoutOwner::CanSelectLoadout() const {
  const NetworkParticipant* p = participant_.Get();
  return p && p->CanSelectLoadout();
}

}  // namespace game
