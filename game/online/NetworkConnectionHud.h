#pragma once
// The developer panel of the online arena for direct play by address and port, without the
// online services: the two fields, HOST, JOIN, DISCONNECT, a status line and, once connected,
// START MATCH for the host, "WAITING FOR HOST..." for a client and a small score list. It shows
// only when the scene was not entered for a relay session; under one the panel is faded out and
// takes no pointers. Enabling it also brings the online match HUD: a NetworkCombatHud on its own
// object, outside the panel, so it is never faded with it. The match hub writes its status texts
// into this panel's status label when it has no label of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/contracts/IStatusLabelProvider.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "netcode/NetTypes.h"

namespace engine {
class Button;
class Entity;
class Label;
class TextField;
class UiGroup;
}  // namespace engine

namespace netcode {
class NetworkManager;
}

namespace game {

class NetworkMatchHub;
class NetworkParticipant;

class NetworkConnectionHud final : public engine::Component, public IStatusLabelProvider {
 public:
  static constexpr const char* WaitingText = "WAITING FOR HOST...";
  static constexpr const char* HostLostText = "HOST DISCONNECTED";
  static constexpr float MinPanelHeight = 360.0f;
  static constexpr engine::Vec2 GrownPanel{360.0f, 420.0f};

  // The scene's objects, in this order; the last three are made when missing.
  void Configure(NetworkGameBootstrap* bootstrap, engine::TextField* address, engine::TextField* port,
                 engine::Label* status, engine::Button* host, engine::Button* join, engine::Button* disconnect,
                 engine::Button* startMatch, engine::Label* waiting, engine::Label* score);

  engine::Label* StatusLabel() const { return status_.Get(); }
  engine::Label* ProvidedStatusLabel() const override { return status_.Get(); }
  engine::Button* StartMatchButton() const { return start_.Get(); }
  engine::Label* WaitingLabel() const { return waiting_.Get(); }
  engine::Label* ScoreLabel() const { return score_.Get(); }
  engine::Entity* Panel() const;

  static std::string FormatStatus(NetworkGameBootstrap::ConnectionStatus status);
  static bool IsLanDeveloperUiVisible();
  static std::string BuildScoreText(const NetworkMatchHub* hub, const netcode::NetworkManager* manager);
  // The first spawned human participant among the active objects owned by the client, or null.
  static NetworkParticipant* FindLocalParticipant(netcode::ClientId localClientId);

  // What a launch option does through the panel: type into the fields, press HOST or JOIN, or
  // START MATCH (each press does nothing while its button cannot be used).
  void SetFields(const std::string& address, const std::string& port);
  void PressStart(bool host);
  void PressStartMatch();

  void Host();
  void Join();
  void Disconnect();
  void StartMatch();
  // The fields into the bootstrap: the address, and the port when it parses (0 is 7777).
  void ApplyFields();

  void OnEnabled() override;
  void OnDisabled() override;
  void OnFrame() override;

 private:
  struct Wiring {
    engine::Ref<engine::Button> button;
    engine::EventToken token{};
  };
  void EnsureMatchControls();
  // The panel, its idle and connected controls shown or hidden for what the scene is doing now.
  void ApplyVisibility();
  bool MatchPanelShown() const;
  void Bind();
  void Unbind();
  void FillFields();

  engine::Ref<NetworkGameBootstrap> bootstrap_;
  engine::Ref<engine::TextField> address_, port_;
  engine::Ref<engine::Label> status_, waiting_, score_;
  engine::Ref<engine::Button> host_, join_, disconnect_, start_;
  engine::Ref<engine::UiGroup> group_;
  std::vector<Wiring> wired_;
};

}  // namespace game
