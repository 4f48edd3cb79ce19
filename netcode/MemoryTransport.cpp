#include "netcode/MemoryTransport.h"

#include "engine/core/Log.h"
#include "netcode/NetTypes.h"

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
