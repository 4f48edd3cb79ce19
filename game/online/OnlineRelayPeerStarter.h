#pragma once
// The game's relay option: the services client calls it with a created or joined session, and it
// starts the world's netcode peer (host for the session's creator, client for a member) over a
// RelayTransport bound with this member's relay credentials. It starts nothing unless the scene's
// bootstrap (when there is one) is still waiting for a relay session, and a peer that cannot
// start fails the call with a network code, after which the client leaves or deletes the session.
#include "engine/core/Task.h"
#include "services/client/SessionHandle.h"

namespace netcode {
class NetworkManager;
}

namespace game::OnlineRelayPeerStarter {

engine::Task<void> Start(services::SessionHandle& session, bool asHost);
// Gives the world's services client this starter.
void Install();
// Whether the relay ended this peer's binding because the session is over for it (ended, or
// this member no longer in it): a failed transport then means the session's end, not a lost
// connection.
bool RelayEndedTheSession(const netcode::NetworkManager* peer);

}  // namespace game::OnlineRelayPeerStarter
