/*
 * Gives the online HUD its view of the match by forwarding reads to the hub, the network manager,
 * the participants and the bootstrap. The hub's board and the peer view are published through
 * world-level links, and participant views are attached when the peer view lists the spawned
 * objects. Nearly all reads test their source first and answer with a fixed default when it is
 * missing, so the HUD can poll before a session exists or after it has ended. A few calls go the
 * other way and pass upgrade choices, rematch requests and input cancelling on to the
 * participant's side.
 */
#include "game/netmatch/OnlineHudReads.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "game/input/MobileInputController.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {

// ---- The hub's board ---------------------------------------------------------------------------

void HubBoardRead::Link(NetworkMatchHub& hub) {
  // Linking the same hub again reuses its board component instead of adding a second one.
  auto& read = hub.Owner().FindOrAdd<HubBoardRead>();
  // Set before the board is published, so a reader that finds the link also finds the hub.
  read.hub = &hub;
  OnlineMatchBoardLink::Set(engine::MakeRef<IOnlineMatchBoard>(&read));
}

void HubBoardRead::Unlink(NetworkMatchHub& hub) {
  auto* link = engine::World::Current().FindSlot<OnlineMatchBoardLink>();
  auto* read = hub.Owner().Find<HubBoardRead>();
  // The link is cleared only while it still points at this hub's board. If hub B has linked since,
  // a late unlink of hub A leaves B's board in place.
  if (link && read && link->board.Get() == read) link->board.Reset();
}

RoundState HubBoardRead::Phase() const { return hub ? hub->Phase() : RoundState::Waiting; }
// The raw replicated number, where Phase gives the enum.
std::int32_t HubBoardRead::PhaseValue() const { return hub ? hub->networkedPhase.Value() : 0; }
std::int32_t HubBoardRead::ConnectedCount() const { return hub ? hub->ConnectedCount() : 0; }
std::int32_t HubBoardRead::MatchRosterMask() const { return hub ? hub->MatchRosterMask() : 0; }
bool HubBoardRead::IsSlotOccupied(int id) const { return hub && hub->IsSlotOccupied(id); }
bool HubBoardRead::IsMatchParticipant(int id) const { return hub && hub->IsMatchParticipant(id); }
// Without a hub the round reads 1, the same value a round controller starts with.
std::int32_t HubBoardRead::CurrentRound() const { return hub ? hub->CurrentRound() : 1; }
std::int32_t HubBoardRead::GetScore(int id) const { return hub ? hub->GetScore(id) : 0; }
double HubBoardRead::IntroEndsAt() const { return hub ? hub->IntroEndsAt() : 0.0; }
// The default is -2 here but -1 for the match winner, so a caller cannot use one test for both.
std::int32_t HubBoardRead::RoundWinner() const { return hub ? hub->RoundWinner() : -2; }
std::int32_t HubBoardRead::MatchWinner() const { return hub ? hub->MatchWinner() : -1; }
double HubBoardRead::UpgradeDeadline() const { return hub ? hub->UpgradeDeadline() : 0.0; }
std::int32_t HubBoardRead::UpgradeRequiredMask() const { return hub ? hub->UpgradeRequiredMask() : 0; }
std::int32_t HubBoardRead::UpgradeChosenMask() const { return hub ? hub->UpgradeChosenMask() : 0; }

// ---- The peer ----------------------------------------------------------------------------------

netcode::NetworkManager* NetworkPeerView::Peer() const { return Find<netcode::NetworkManager>(); }

void NetworkPeerView::OnWake() { OnlinePeerLink::Set(engine::MakeRef<IOnlinePeerView>(this)); }

bool NetworkPeerView::IsListening() const {
  const auto* peer = Peer();
  return peer && peer->IsListening();
}
bool NetworkPeerView::IsServer() const {
  const auto* peer = Peer();
  return peer && peer->IsServer();
}
bool NetworkPeerView::IsHost() const {
  const auto* peer = Peer();
  return peer && peer->IsHost();
}
bool NetworkPeerView::IsClient() const {
  const auto* peer = Peer();
  return peer && peer->IsClient();
}
std::uint64_t NetworkPeerView::LocalClientId() const {
  const auto* peer = Peer();
  // 0 is also a client id that ConnectedRemoteClients filters out, so a 0 alone does not tell
  // whether there is a peer.
  return peer ? peer->LocalClientId() : 0;
}
bool NetworkPeerView::HasTransport() const {
  const auto* peer = Peer();
  return peer && peer->Transport() != nullptr;
}
double NetworkPeerView::ServerTime() const {
  auto* peer = Peer();
  // The clock is read only while the peer is listening. At other times it is 0.0, and a deadline
  // of 40 would seem 40 seconds away, so check IsListening before showing a countdown.
  return peer && peer->IsListening() ? peer->ServerTime() : 0.0;
}
std::uint64_t NetworkPeerView::ServerTick() const {
  auto* peer = Peer();
  return peer && peer->IsListening() ? peer->ServerTick() : 0;
}
float NetworkPeerView::RoundTripMilliseconds(std::uint64_t clientId) const {
  const auto* peer = Peer();
  // A missing peer reads as a round trip of 0 ms, which looks like a perfect connection unless the
  // caller checks for a peer.
  return peer ? static_cast<float>(peer->RttMs(clientId)) : 0.0f;
}
void NetworkPeerView::ConnectedRemoteClients(std::vector<std::uint64_t>& out) const {
  // Cleared before the early return, so a reused list does not keep clients from an earlier
  // session.
  out.clear();
  const auto* peer = Peer();
  if (!peer) return;
  for (netcode::ClientId id : peer->ConnectedClientsIds()) {
    // Id 0 does not count as remote: connected ids 0, 1 and 2 give 1 and 2.
    if (id != 0) out.push_back(id);
  }
}
// Rebuilds the list from the spawned objects on each call. The pointers belong to components on
// those entities, so use them at once and do not store them past an object's despawn.
void NetworkPeerView::SpawnedParticipants(std::vector<IOnlineParticipantView*>& out) const {
  out.clear();
  const auto* peer = Peer();
  if (!peer) return;
  for (netcode::NetworkObject* object : peer->SpawnedObjects()) {
    engine::Entity& entity = object->Owner();
    // Inactive objects are left out even though they are still spawned.
    if (!entity.ActiveInHierarchy()) continue;
    auto* participant = entity.Find<NetworkParticipant>();
    if (!participant) continue;
    auto* view = entity.Find<NetworkParticipantView>();
    if (!view) {
      // The first listing attaches a view to the entity and later calls find it again, so a const
      // read can add a component here.
      view = &entity.Add<NetworkParticipantView>();
      // Without this reference the view would answer with its defaults, such as an invalid id. It
      // is set only for a view created here.
      view->participant = participant;
    }
    out.push_back(view);
  }
}
std::int32_t NetworkPeerView::ActiveNetworkedProjectiles() const { return 0; }

// ---- A participant -----------------------------------------------------------------------------

bool NetworkParticipantView::IsOwner() const { return participant && participant->IsOwner(); }
bool NetworkParticipantView::IsBot() const { return participant && participant->IsBot(); }
bool NetworkParticipantView::IsServer() const { return participant && participant->IsServer(); }
std::uint64_t NetworkParticipantView::OwnerClientId() const {
  // The owner comes from the network object on this entity or a parent, not from the participant,
  // so it can be read even while `participant` is unset.
  const auto* object = Owner().FindInParents<netcode::NetworkObject>();
  return object ? object->OwnerClientId() : 0;
}
ParticipantId NetworkParticipantView::Id() const {
  return participant ? participant->ParticipantId() : ParticipantId::Invalid();
}
float NetworkParticipantView::ReplicatedImpact() const { return participant ? participant->ReplicatedImpact() : 0.0f; }
bool NetworkParticipantView::ReplicatedEliminated() const { return participant && participant->ReplicatedEliminated(); }
bool NetworkParticipantView::IsActiveInRound() const { return participant && participant->IsActiveInRound(); }
bool NetworkParticipantView::HasChosenUpgrade() const { return participant && participant->HasChosenUpgrade(); }
bool NetworkParticipantView::TryGetCurrentUpgradeOffer(std::span<Upgrade> destination, std::int32_t& offerId,
                                                       std::int32_t& round) const {
  // Without a participant the destination, offer id and round stay untouched, so read them only
  // when this returns true.
  return participant && participant->TryGetCurrentUpgradeOffer(destination, offerId, round);
}
bool NetworkParticipantView::ForwardUpgradeChoice(std::int32_t offerId, std::int32_t choiceIndex) {
  // The offer id travels with the index so that the host can refuse a choice made from an earlier
  // round's offer.
  return participant && participant->ForwardUpgradeChoice(offerId, choiceIndex);
}
bool NetworkParticipantView::RequestRematch() { return participant && participant->RequestRematch(); }
void NetworkParticipantView::CancelTouchInput() {
  // An entity without touch input is left alone.
  if (auto* input = Owner().Find<MobileInputController>()) input->CancelInput();
}

// ---- The bootstrap -----------------------------------------------------------------------------

const char* NetworkBootstrapView::TransportModeLabel() const {
  const auto* bootstrap = Find<NetworkGameBootstrap>();
  if (!bootstrap) return "n/a";
  switch (bootstrap->TransportMode()) {
    case NetworkGameBootstrap::NetworkTransportMode::RelaySession: return "RELAY";
    case NetworkGameBootstrap::NetworkTransportMode::LanDirectIp: return "LAN";
    // A mode without a label reads the same as a missing bootstrap.
    default: return "n/a";
  }
}

const char* NetworkBootstrapView::ConnectionStatusName() const {
  const auto* bootstrap = Find<NetworkGameBootstrap>();
  if (!bootstrap) return "n/a";
  using S = NetworkGameBootstrap::ConnectionStatus;
  switch (bootstrap->Status()) {
    case S::Disconnected: return "Disconnected";
    case S::Hosting: return "Hosting";
    case S::Connecting: return "Connecting";
    case S::Connected: return "Connected";
    case S::ConnectionFailed: return "ConnectionFailed";
    case S::HostDisconnected: return "HostDisconnected";
  }
  // Reached only by a status that is not listed above; a new status needs its own case to show a
  // name.
  return "n/a";
}

NetworkPredictionReadout NetworkParticipantView::Prediction() const {
  NetworkPredictionReadout out;
  const NetworkParticipant* p = participant.Get();
  // Without a participant the readout keeps its default values.
  if (!p) return out;
  const NetworkMovementMetrics& metrics = p->MovementMetrics();
  out.lastSentSequence = p->LatestSentInputSequence();
  out.lastAcknowledgedSequence = p->LastAcknowledgedInputSequence();
  out.unacknowledgedInputs = p->UnacknowledgedInputCount();
  out.lastPositionError = p->LastPositionError();
  // Correction names are string literals, so the readout can hold them without owning any memory.
  switch (p->LastCorrection()) {
    case NetworkMovementCorrection::Smooth: out.lastCorrection = "Smooth"; break;
    case NetworkMovementCorrection::Hard: out.lastCorrection = "Hard"; break;
    default: out.lastCorrection = "None"; break;
  }
  // The average is narrowed to float and the two counts below to 32 bits to fit the readout's
  // fields.
  out.averageError = static_cast<float>(metrics.AverageReconciliationError());
  out.maximumError = metrics.MaximumReconciliationError();
  out.smoothCorrections = static_cast<std::uint32_t>(metrics.SmoothCorrectionCount());
  out.hardCorrections = static_cast<std::uint32_t>(metrics.HardCorrectionCount());
  out.inputBufferHighWater = metrics.InputBufferHighWaterMark();
  return out;
}

}  // namespace game
