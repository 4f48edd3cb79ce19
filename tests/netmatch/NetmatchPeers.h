#pragma once
// Game peers on the netcode test harness: each world's network object carries the bootstrap,
// the peer's reads and the hub template with that world's status label.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Label.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "tests/netcode/NetHarness.h"

namespace nettest {

struct GamePeer {
  Peer* peer = nullptr;
  engine::Ref<game::NetworkGameBootstrap> bootstrap;
  engine::Ref<engine::Label> label;
  std::shared_ptr<std::vector<std::string>> lines;  // the world's log
  game::NetworkGameBootstrap& B() { return *bootstrap; }
  netcode::NetworkManager& M() { return peer->M(); }
  engine::World::Scope Enter() { return peer->Enter(); }
};

struct GamePeerOptions {
  bool director = false;  // approval on, with this answer for remote clients
  bool approve = true;
  std::string refusal = "Match is full.";
  // Without: the hub gets no label of its own, and the status label belongs to an inactive
  // panel that offers it (as the developer panel does).
  bool hubLabel = true;
};

GamePeer AddGamePeer(NetHarness& net, const std::string& name, GamePeerOptions options = {});
// Spawns the hub on the host (inside its world); null when that fails.
game::NetworkMatchHub* SpawnHub(GamePeer& host);
game::NetworkMatchHub* HubOf(GamePeer& peer);

}  // namespace nettest
