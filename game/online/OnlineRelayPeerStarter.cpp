/*
 * Starts the current netcode peer over a relay for a session, and later tells whether the relay
 * itself ended that session. Install hands Start to the services client. Start makes all its
 * checks before it changes the peer, then binds the transport, attaches it and starts as host or
 * client, reporting each refusal as a SessionFailure. RelayEndedTheSession reads the same
 * transport component back from the peer's entity.
 */
#include "game/online/OnlineRelayPeerStarter.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "netcode/NetworkManager.h"
#include "services/client/RelayTransport.h"
#include "services/client/ServicesClient.h"
#include "services/client/ServicesFailure.h"

namespace game::OnlineRelayPeerStarter {
namespace {

using services::SessionFailure;
using services::SessionFailureCode;

// The scene's bootstrap no longer waits for this session (stopped, or switched to a direct
// start): the caller's request has gone.
bool BootstrapWantsRelay(const netcode::NetworkManager& peer) {
  const NetworkGameBootstrap* bootstrap = peer.Owner().Find<NetworkGameBootstrap>();
  // A scene without a bootstrap has nobody to withdraw the request, so the start goes ahead.
  if (!bootstrap) return true;
  return bootstrap->TransportMode() == NetworkGameBootstrap::NetworkTransportMode::RelaySession &&
         !bootstrap->UserRequestedStop();
}

}  // namespace

engine::Task<void> Start(services::SessionHandle& session, bool asHost) {
  netcode::NetworkManager* peer = netcode::NetworkManager::Current();
  if (!peer) throw SessionFailure(SessionFailureCode::NetworkManagerNotInitialized, "No network peer to start.");
  if (!BootstrapWantsRelay(*peer)) {
    throw SessionFailure(SessionFailureCode::NetworkSetupFailed, "The network peer is no longer waiting for this session.");
  }
  // A peer still listening or shutting down must finish first, because the transport is replaced
  // below.
  if (peer->IsListening() || peer->IsShuttingDown()) {
    throw SessionFailure(SessionFailureCode::NetworkManagerStartFailed, "The network peer is still running.");
  }
  const services::RelayAllocation& relay = session.Relay();
  if (relay.address.empty() || relay.allocationId.empty() || relay.token.empty()) {
    throw SessionFailure(SessionFailureCode::AllocationNotFound, "The session has no relay allocation.");
  }
  engine::Entity& owner = peer->Owner();
  // The component is reused when present, so repeated starts do not stack transports on the entity
  // and RelayEndedTheSession finds the one in use.
  services::RelayTransport* transport = owner.Find<services::RelayTransport>();
  if (!transport) transport = &owner.Add<services::RelayTransport>();
  // The credentials go in before the peer starts, combining the session's allocation with the
  // local player's id.
  transport->SetRelay({relay.address, relay.allocationId, services::ServicesClient::Current().PlayerId(), relay.token});
  peer->SetTransport(engine::Ref<netcode::NetworkTransport>(transport));
  const bool started = asHost ? peer->StartHost() : peer->StartClient();
  if (!started) {
    throw SessionFailure(SessionFailureCode::NetworkManagerStartFailed, "The network peer could not start over the relay.");
  }
  // Nothing is awaited here; this statement makes the function a coroutine, so the failures thrown
  // above go to the task instead of straight out of the call.
  co_return;
}

void Install() { services::ServicesClient::Current().SetRelayPeerStarter(&Start); }

// A null peer, or one that never received a relay transport, gives false.
bool RelayEndedTheSession(const netcode::NetworkManager* peer) {
  const services::RelayTransport* transport = peer ? peer->Owner().Find<services::RelayTransport>() : nullptr;
  return transport && transport->SessionEndedAtRelay();
}

}  // namespace game::OnlineRelayPeerStarter
