#pragma once
// A whole online match in one process: a host and three clients, each a world built by the game's
// "NetworkPrototypeArena" builder (headless), over the in-memory network with its link
// conditioner on a manual clock instead of UDP. Every seat plays itself as under --autoplay: the
// host's launch driver starts at four and puts a bot on the host's seat, and each client's
// autoplay plays its own seat through the real online path. Fights, knockbacks, eliminations and
// round resets all happen as in four processes, deterministically for a seed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "netcode/MemoryNetwork.h"

namespace game {
class NetworkParticipant;
class NetworkMatchHub;
}  // namespace game

namespace game::test {

class NetworkFightMatch {
 public:
  struct Device {
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Application> app;
    NetworkPrototypeArenaScene::Objects objects;
    std::vector<std::string> warnings;  // the world's warning lines
  };

  NetworkFightMatch(const netcode::LinkConditions& link, std::uint32_t seed);
  ~NetworkFightMatch();

  // Steps every world one frame of 1/60 s.
  void Step();
  void RunFor(double seconds);
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);
  double Now() const { return now_; }

  Device& Host() { return devices_.front(); }
  Device& Client(std::size_t c) { return devices_.at(c + 1); }
  // Whether every client's own seat has spawned there.
  bool AllSeated();
  // The client's own seat on its device (null before it spawns).
  NetworkParticipant* OwnSeat(std::size_t c);
  // The host hub's current round (0 before the match) and whether the match is over.
  std::int32_t HostRound();
  bool HostMatchOver();

 private:
  std::shared_ptr<netcode::MemoryNetwork> network_;
  std::vector<Device> devices_;
  double now_ = 0.0;
};

}  // namespace game::test
