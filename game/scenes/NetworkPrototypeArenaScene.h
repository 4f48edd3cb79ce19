#pragma once
// "NetworkPrototypeArena", the network match scene: the network object (the peer over UDP, its
// transport, the match director, the bootstrap, the peer's reads, the hub and participant
// templates), the arena with its fixed platform and elimination zones, the match object with the
// gameplay authority and the online round controller beside it (offering the shipped upgrade
// pool), and the status label. With the view it also holds the arena camera with its shake and
// spectating, the arena's look, the sound pool and the feedback hub with its effects, built by
// the same pieces as "PrototypeArena". A direct start asked for on the command line (host on a
// port, or client of an address and port) begins when the scene starts; the launch driver then
// carries out the start, bot, Enter, autoplay and exit options.
//
// The builder is a row of small wiring functions: each area adds its own in one line.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Entity;
class Label;
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class LocalGameplayAuthority;
class NetworkGameBootstrap;
class NetworkLaunchDriver;
class NetworkMatchDirector;
class NetworkRoundController;

class NetworkPrototypeArenaScene {
 public:
  static constexpr std::string_view Name = "NetworkPrototypeArena";
  static constexpr std::string_view HubTemplate = "NetworkMatchHub";
  static constexpr std::string_view ParticipantTemplate = "NetworkParticipant";

  enum class DirectStart { None, Host, Client };
  struct Options {
    DirectStart start = DirectStart::None;
    std::string address = "127.0.0.1";
    std::uint16_t port = 7777;
    bool view = true;  // camera, arena look, sound, feedback and the status label's canvas
    int startAt = 0;       // host: start once this many participants are registered (0: never)
    bool bots = false;     // with startAt: once that many humans are, bots fill the empty seats
    bool autoplay = false; // first offered upgrade at once; on the host a bot plays the host's seat
    bool exitAfterMatch = false;  // headless: leave five seconds after MatchOver
  };

  struct Objects {
    engine::Entity* network = nullptr;
    NetworkGameBootstrap* bootstrap = nullptr;
    NetworkMatchDirector* director = nullptr;
    NetworkLaunchDriver* launch = nullptr;
    engine::Entity* arena = nullptr;
    engine::Entity* match = nullptr;
    LocalGameplayAuthority* authority = nullptr;
    NetworkRoundController* roundController = nullptr;
    engine::Label* statusLabel = nullptr;
    engine::Entity* camera = nullptr;
    // The online match HUD's canvas and the object carrying the HUD.
    engine::Entity* onlineHudCanvas = nullptr;
    engine::Entity* onlineHud = nullptr;
  };

  static Objects Build(engine::Scene& scene, const Options& options);
  static void Register(engine::SceneLoader& scenes, Options options);
};

}  // namespace game
