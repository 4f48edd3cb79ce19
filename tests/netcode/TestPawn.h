#pragma once
// The network components the tests replicate: a pawn with values of every kind and calls of
// every direction, each recording what reached it.
#include <cstdint>
#include <string>
#include <vector>

#include "netcode/NetComponent.h"
#include "netcode/RemoteCall.h"
#include "netcode/Replicated.h"
#include "netcode/ReplicatedList.h"
#include "netcode/Text64.h"

namespace nettest {

// A struct that travels in its fixed form, like an arena snapshot.
struct Snapshot {
  std::int32_t a = 0;
  bool flag = false;
  double at = 0;
  template <class S>
  void NetworkSerialize(S& s) {
    s.SerializeValue(a);
    s.SerializeValue(flag);
    s.SerializeValue(at);
  }
  bool operator==(const Snapshot& o) const = default;
};

class TestPawn final : public netcode::NetComponent {
 public:
  TestPawn();

  netcode::Replicated<std::int32_t> score{this, -1};
  netcode::Replicated<netcode::Text64> label{this};
  netcode::Replicated<std::int32_t> secret{this, 0, netcode::ReadPermission::Owner};
  netcode::ReplicatedList<netcode::Text64> upgrades{this};
  netcode::Replicated<Snapshot> snapshot{this};
  netcode::Replicated<double> expiry{this, 0.0};

  struct Received {
    netcode::ClientId sender;
    std::uint32_t value;
  };
  netcode::RemoteCall<std::uint32_t> submit;   // owner → host, reliable
  netcode::RemoteCall<std::uint32_t> epoch;    // host → owner, reliable
  netcode::RemoteCall<std::uint32_t> snap;     // host → owner, unreliable
  netcode::RemoteCall<std::uint32_t> notice;   // host → all, reliable
  netcode::RemoteCall<std::int32_t, std::vector<std::uint8_t>> bytesCall;  // owner → host

  std::vector<Received> submits, epochs, snaps, notices;
  // Epoch last received when each snapshot arrived.
  std::vector<std::uint32_t> snapEpochs;
  int scoreChanges = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> scoreEvents;
  int spawnCount = 0;
  std::int32_t scoreAtSpawn = 0;
  std::string labelAtSpawn;
  int despawnCount = 0;

  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override { ++despawnCount; }
};

class TestHub final : public netcode::NetComponent {
 public:
  TestHub() : netcode::NetComponent("TestHub") {}
  netcode::Replicated<std::int32_t> phase{this, 0};
};

}  // namespace nettest
