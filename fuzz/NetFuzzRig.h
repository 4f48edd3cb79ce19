#pragma once
// Worlds for the netcode fuzz targets: a host (or a client) running the real manager over the
// in-memory network, and a hand-driven endpoint on the other side that delivers each fuzz input
// as one datagram. A rig that the input threw out (refused, disconnected) joins again.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "netcode/MemoryNetwork.h"
#include "netcode/NetComponent.h"
#include "netcode/NetworkManager.h"
#include "netcode/RemoteCall.h"
#include "netcode/Replicated.h"
#include "netcode/ReplicatedList.h"
#include "netcode/Text64.h"

namespace fuzz {

// A component with values and calls of every kind the game uses.
class FuzzPawn final : public netcode::NetComponent {
 public:
  FuzzPawn();
  netcode::Replicated<std::int32_t> score{this, 0};
  netcode::Replicated<netcode::Text64> label{this};
  netcode::Replicated<double> expiry{this, 0.0, netcode::ReadPermission::Owner};
  netcode::Replicated<glm::vec4> field{this};
  netcode::ReplicatedList<netcode::Text64> upgrades{this};
  netcode::RemoteCall<std::int32_t, glm::vec3, std::uint32_t> cast;
  netcode::RemoteCall<std::int32_t, bool, std::vector<std::uint8_t>> loadout;
  netcode::RemoteCall<bool, std::u16string> status;
  std::uint64_t calls = 0;
};

class NetRig {
 public:
  enum class Side { Host, Client };
  explicit NetRig(Side side);
  ~NetRig();
  // Delivers one datagram to the manager and runs one frame; `fresh` sends it from a peer that
  // has not said hello (host side).
  void Deliver(std::span<const std::uint8_t> datagram, netcode::Channel channel, bool fresh);
  netcode::NetworkManager& Manager() { return *manager_; }
  engine::World& World() { return *world_; }

 private:
  void Frame();
  void EnsureSession();
  void Welcome();

  Side side_;
  std::shared_ptr<netcode::MemoryNetwork> network_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<engine::Application> app_;
  engine::Ref<netcode::NetworkManager> manager_;
  std::unique_ptr<netcode::MemoryEndpoint> raw_;
  netcode::PeerId peer_ = 0;
  bool rawOpen_ = false;
  double now_ = 0;
  int frames_ = 0;
};

}  // namespace fuzz
