#pragma once
// The lobby screen of the online arena: shown while connecting, waiting in a private room or a
// quick-play session, after a failure and after the host was lost; hidden once the match runs.
// It shows the room kind and mode, the room code with a copy button, the map, the player count
// and roster, one status line and the buttons of the moment (START for the private-room host,
// CHANGE MY LOADOUT, RETRY, LEAVE / CANCEL / BACK, and the return button after a host loss).
//
// Everything is read afresh at each refresh (every 0.2 s of unscaled time and on the session's
// StateChanged) from the session view, the bootstrap, the match hub, the director and the
// netcode manager; a missing one makes its counts fall back. Labels, buttons and the root come
// from the scene; the screen lays them out and builds the rest (map label, RETRY, the loadout
// button, the leave confirmation). A refresh that changes nothing sets no text, so it does no
// glyph work.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"
#include "game/online/OnlineMenuStateMachine.h"
#include "netcode/NetTypes.h"

namespace engine {
class Button;
class Entity;
class Label;
}  // namespace engine

namespace netcode {
class NetworkManager;
}

namespace game {

class ArenaCatalog;
class NetworkGameBootstrap;
class NetworkMatchDirector;
class NetworkMatchHub;
class NetworkParticipant;
class OnlineSessionView;

class OnlineRoomHud final : public engine::Component {
 public:
  static constexpr double RefreshSeconds = 0.2;
  static constexpr double CopiedSeconds = 2.0;
  static constexpr float BackdropAlpha = 1.0f;
  static constexpr const char* ConfirmText =
      "LEAVE ROOM?\nYou will disconnect. If you are Host, the room closes for everyone.";
  static constexpr const char* HostLostText = "HOST DISCONNECTED";
  static constexpr const char* CopiedLabel = "COPIED";
  static constexpr const char* LoadoutLabel = "CHANGE MY LOADOUT";
  static constexpr const char* RoomLoadoutConfirm = "SAVE / READY";

  // The scene's objects, in this order.
  void Configure(OnlineSessionView* session, NetworkGameBootstrap* bootstrap, engine::Entity* root,
                 engine::Label* title, engine::Label* code, engine::Label* count, engine::Label* roster,
                 engine::Label* status, engine::Button* start, engine::Button* leave, engine::Button* copy,
                 engine::Button* returnToMenu, engine::Label* waiting);

  static std::string FormatBusyState(OnlineMenuState state);
  static std::string LeaveLabel(bool hasController, OnlineMenuState state);
  static std::string BuildRoster(const NetworkMatchHub* hub, const netcode::NetworkManager* manager,
                                 std::int32_t connected);
  static std::int32_t GetPeerConnectedCount(const netcode::NetworkManager* manager);
  // The first spawned human participant owned by the client; null without a netcode manager.
  static NetworkParticipant* FindLocalParticipant(netcode::ClientId localClientId);
  // The map line of the session's "map" property (none: not set).
  static std::string MapText(GameMode mode, bool hasHub, const std::string* mapProperty);
  static std::string MapText(GameMode mode, bool hasHub, const std::string* mapProperty, const ArenaCatalog& catalog);

  void Refresh();
  void HandleStartMatch();
  void HandleLeave();
  void HandleCopyCode();
  void HandleReturnToMenu();
  void LeaveNow();
  void ShowConfirm();
  void HideConfirm();
  void Retry();
  void OpenRoomLoadout();

  bool Starting() const { return starting_; }
  bool ConfirmShowing() const;
  engine::Entity* ConfirmRoot() const { return confirmRoot_.Get(); }
  engine::Button* RetryButton() const { return retry_.Get(); }
  engine::Button* LoadoutButton() const { return loadout_.Get(); }
  engine::Label* MapLabel() const { return map_.Get(); }
  engine::Label* StatusLabel() const { return status_.Get(); }
  // Refreshes that changed a text; the bench reads it.
  std::uint64_t TextChanges() const { return textChanges_; }

  void OnWake() override;
  void OnStart() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  struct Wiring {
    engine::Ref<engine::Button> button;
    engine::EventToken token{};
  };

  void BuildOwned();
  void Layout();
  void BuildConfirm();
  void EnsureLoadoutButton();
  void Wire();
  void Unwire();
  void Subscribe();
  void Unsubscribe();
  OnlineSessionView* Session() const;
  netcode::NetworkManager* Manager() const;
  NetworkMatchDirector* Director();
  void SetText(engine::Label* label, const std::string& text);
  void SetText(engine::Button* button, const std::string& text);
  static void Show(engine::Button* button, bool shown);
  static void Show(engine::Label* label, bool shown);

  engine::Ref<OnlineSessionView> session_;
  mutable engine::Ref<OnlineSessionView> found_;  // the scene's view when none was set
  engine::Ref<NetworkGameBootstrap> bootstrap_;
  engine::Ref<engine::Entity> root_;
  engine::Ref<engine::Label> title_, code_, count_, roster_, status_, waiting_;
  engine::Ref<engine::Button> start_, leave_, copy_, return_;

  engine::Ref<engine::Entity> confirmRoot_, backdrop_;
  engine::Ref<engine::Label> confirmLabel_;
  engine::Ref<engine::Button> confirmLeave_, confirmCancel_;
  engine::Ref<engine::Button> retry_, loadout_;
  engine::Ref<engine::Label> map_;
  engine::Ref<NetworkMatchDirector> director_;

  std::vector<Wiring> wired_;
  engine::Ref<OnlineSessionView> subscribedSession_;
  engine::EventToken stateToken_{};
  bool subscribed_ = false;
  bool laidOut_ = false;
  double nextRefresh_ = 0.0;
  double copiedUntil_ = -1.0;
  std::string copyLabel_;
  bool starting_ = false;
  std::uint64_t textChanges_ = 0;
  // The map line is worked out again only when what it shows changed.
  std::shared_ptr<const ArenaCatalog> catalog_;
  std::string mapKey_;
  bool mapKeySet_ = false;
};

}  // namespace game
