// The host's authoritative teleport of a participant: inputs sent before it are stale (a new
// movement epoch), every device snaps to the destination and the owner re-bases its prediction.
#include "engine/core/Entity.h"
#include "game/netmatch/NetworkParticipant.h"
#include "netcode/NetworkTransform.h"

namespace game {

void NetworkParticipant::PublishAuthoritativeTeleport(const engine::Vec3& destination) {
  if (!IsServer() || !IsSpawned()) return;
  ++serverMovementEpoch_;
  const engine::Quat rotation = GetTransform().Rotation();
  if (netcode::NetworkTransform* sync = networkTransform_.Get()) sync->Teleport(destination, rotation, engine::Vec3(1.0f));
  if (!IsOwner()) NotifyBlinkRebaseOwnerRpc.Invoke(destination, rotation, serverMovementEpoch_);
}

}  // namespace game
