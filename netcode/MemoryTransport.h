#pragma once
// The in-process transport for tests: a MemoryEndpoint on a shared MemoryNetwork (set with
// SetNetwork before starting). Several worlds in one process each carry one.
#include <memory>

#include "netcode/MemoryNetwork.h"
#include "netcode/NetworkTransport.h"

namespace netcode {

class MemoryTransport final : public NetworkTransport {
 public:
  void SetNetwork(std::shared_ptr<MemoryNetwork> network) { network_ = std::move(network); }
  const std::shared_ptr<MemoryNetwork>& Network() const { return network_; }

  bool StartServer() override;
  bool StartClient() override;
  bool IsServer() const override { return endpoint_.Running() && endpoint_.IsServer(); }
  bool IsRunning() const override { return endpoint_.Running(); }
  bool Poll(TransportEvent& out) override { return endpoint_.Poll(out); }
  bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override {
    return endpoint_.Send(peer, channel, bytes);
  }
  void DisconnectPeer(PeerId peer) override { endpoint_.DisconnectPeer(peer); }
  void Flush() override {}
  void Shutdown(double) override { endpoint_.Close(); }
  const TransportCounters& Counters() const override { return endpoint_.Counters(); }

  // The manager beside it says goodbye first; what is in flight is still delivered.
  void OnDestroyed() override;

 private:
  std::shared_ptr<MemoryNetwork> network_;
  MemoryEndpoint endpoint_;
};

}  // namespace netcode
