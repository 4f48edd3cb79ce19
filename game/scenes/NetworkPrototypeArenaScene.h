#pragma once
// "NetworkPrototypeArena", the network match scene: the network object (the peer over UDP, its
// transport, the bootstrap, the peer's reads, the hub template), the arena with its fixed
// platform, the gameplay authority and the status label. A direct start asked for on the
// command line (host on a port, or client of an address and port) begins when the scene starts.
// Until the match director comes, the host spawns the match hub as its server starts and keeps
// the waiting text ("CONNECTED PLAYERS: n / 4") on every device's label.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Entity;
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class NetworkGameBootstrap;

class NetworkPrototypeArenaScene {
 public:
  static constexpr std::string_view Name = "NetworkPrototypeArena";
  static constexpr std::string_view HubTemplate = "NetworkMatchHub";

  enum class DirectStart { None, Host, Client };
  struct Options {
    DirectStart start = DirectStart::None;
    std::string address = "127.0.0.1";
    std::uint16_t port = 7777;
    bool view = true;  // camera, arena boxes and the status label's canvas
  };

  struct Objects {
    engine::Entity* network = nullptr;
    NetworkGameBootstrap* bootstrap = nullptr;
    engine::Entity* arena = nullptr;
    engine::Entity* match = nullptr;
  };

  static Objects Build(engine::Scene& scene, const Options& options);
  static void Register(engine::SceneLoader& scenes, Options options);
};

}  // namespace game
