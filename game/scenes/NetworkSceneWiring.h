#pragma once
// The network arena's scene-level helpers: the direct start asked for at launch and the status
// view that shows and logs each change of the bootstrap's connection status ("Status: Connected").
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Label.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/online/NetworkConnectionHud.h"

namespace game {

class NetworkConnectionHud;

// With the developer panel set, the start types the address and port into its fields and
// presses its HOST or JOIN, as a player would; without it, it starts the bootstrap itself.
class NetworkDirectStart final : public engine::Component {
 public:
  engine::Ref<NetworkGameBootstrap> bootstrap;
  engine::Ref<NetworkConnectionHud> panel;
  bool host = false;
  std::string address = "127.0.0.1";
  std::uint16_t port = 7777;
  void OnStart() override;
};

class NetworkStatusView final : public engine::Component {
 public:
  engine::Ref<NetworkGameBootstrap> bootstrap;
  engine::Ref<engine::Label> statusLabel;
  static const char* StatusName(NetworkGameBootstrap::ConnectionStatus status);
  void OnFrame() override;

 private:
  int shown_ = -1;
};

}  // namespace game
