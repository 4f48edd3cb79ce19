/*
 * Runs the transport on a memory endpoint, started as server or client from the configured
 * address, port and size limits. A network must be set before either start, or it logs an error
 * and returns false.
 */
#include "netcode/MemoryTransport.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "netcode/NetTypes.h"
#include "netcode/NetworkManager.h"

namespace netcode {

bool MemoryTransport::StartServer() {
  if (!network_) {
    engine::Log::Error("[Netcode] The memory transport has no network.");
    return false;
  }
  const std::string address = listenAddress_.empty() ? "0.0.0.0" : listenAddress_;
  return endpoint_.StartServer(network_, address, port_, maxFromClients_);
}

bool MemoryTransport::StartClient() {
  if (!network_) {
    engine::Log::Error("[Netcode] The memory transport has no network.");
    return false;
  }
  return endpoint_.StartClient(network_, address_, port_, maxFromServer_, Limits::ConnectTimeoutSeconds);
}

}  // namespace netcode

namespace netcode {

void MemoryTransport::OnDestroyed() {
  // The whole object is going, so look past the destroy marks.
  for (const auto& c : Owner().Components()) {
    if (auto* m = dynamic_cast<NetworkManager*>(c.get())) m->Shutdown();
  }
  // Comes after the managers' shutdown, because a closed endpoint refuses every Send.
  endpoint_.Close();
}

}  // namespace netcode
