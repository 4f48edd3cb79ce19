/*
 * Drives the lobby screen of an online match by polling rather than by keeping a model of its own.
 * Waking builds the leave confirmation, starting lays out the scene's widgets once, and after that
 * Refresh derives the visibility, texts and button states from the session, bootstrap, hub,
 * director and network manager. Refresh runs from a timer in OnFrame and from the session's change
 * event. Button presses go through Wire to the Handle methods, which pass the request to the
 * session or director. The starting_ flag links a start request to later refreshes, and the widget
 * references are null-checked because scene objects may be absent.
 */
#include "game/online/OnlineRoomHud.h"

#include <array>
#include <charconv>
#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Clipboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaCatalogCache.h"
#include "game/contracts/GameRules.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/online/OnlineRoomLoadoutOwner.h"
#include "game/online/OnlineSessionRules.h"
#include "game/online/OnlineSessionView.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/NetworkQualityHud.h"
#include "game/ui/OnlineAndroidBack.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

using UI = ProductionUi;
using S = OnlineMenuState;

constexpr engine::Color ErrorColor{1.0f, 0.5f, 0.4f, 1.0f};
constexpr engine::Color ConfirmButtonColor{0.16f, 0.22f, 0.34f, 1.0f};
// Size of both text tables and upper bound for their indexes. A new state must extend both tables:
// too few initializers would still compile and leave null pointers at the end, which must not
// reach a std::string.
constexpr int StateCount = 17;

// Indexed by state − 1; the mask picks the states that have a busy text.
constexpr std::array<const char*, StateCount> BusyTexts{
    "CONNECTING...",          "CONNECTING...",    "CONNECTING...",     "CREATING ROOM...",  "JOINING ROOM...",
    "CONNECTING...",          "CONNECTING...",    "CONNECTING...",     "CONNECTING...",     "LEAVING...",
    "HOST DISCONNECTED",      "CONNECTING...",    "SEARCHING FOR MATCH...", "JOINING MATCH...", "CREATING MATCH...",
    "CONNECTING...",          "STARTING..."};
// Bit i stands for the state with value i + 1, as in the table above. Bit 3, for example, lets
// value 4 show "CREATING ROOM...", while bit 2 is clear, so value 3 gives no text even though the
// table has an entry for it.
constexpr std::uint32_t BusyMask = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 4) | (1u << 6) | (1u << 9) |
                                   (1u << 10) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 16);

constexpr const char* Cancel = "CANCEL";
constexpr const char* LeaveRoom = "LEAVE ROOM";
// Indexed by state − 1 like BusyTexts, but without a mask: each entry is a real caption. State
// value 12 gives index 11 and so "BACK".
constexpr std::array<const char*, StateCount> LeaveTexts{
    Cancel, Cancel, LeaveRoom, Cancel, Cancel, LeaveRoom, Cancel, LeaveRoom, LeaveRoom,
    Cancel, LeaveRoom, "BACK", Cancel, Cancel, Cancel, LeaveRoom, Cancel};

// Decides whether the screen appears, whether START is enabled and whether leaving skips the
// confirmation. It is separate from BusyMask, which only selects texts: a state added here without
// its mask bit would show an empty status line.
bool IsBusy(S state) {
  switch (state) {
    case S::Initializing: case S::Authenticating: case S::CreatingRoom: case S::JoiningRoom:
    case S::StartingNetwork: case S::Leaving: case S::SearchingQuickPlay: case S::JoiningQuickPlay:
    case S::CreatingQuickPlaySession: case S::StartingQuickPlayMatch:
      return true;
    default:
      return false;
  }
}

// Positions are relative to the centre of the parent. Labels are taken out of hit testing so that
// they do not catch presses meant for a button beneath them.
void PlaceLabel(engine::Label* label, engine::Vec2 position, engine::Vec2 size, float font) {
  if (!label) return;
  UI::Place(label->Rect(), {0.5f, 0.5f}, position, size);
  label->SetFontSize(font);
  label->SetAlignment(engine::TextAlignment::MiddleCenter);
  label->SetHitTarget(false);
}

void PlaceButton(engine::Button* button, engine::Vec2 position, engine::Vec2 size, bool primary) {
  if (!button) return;
  if (auto* rect = button->Owner().Find<engine::UiRect>()) UI::Place(*rect, {0.5f, 0.5f}, position, size);
  UI::Style(button, primary);
}

engine::Label* CaptionOf(engine::Button* button) {
  return button ? button->Owner().FindInChildren<engine::Label>(true) : nullptr;
}

// Accepts only text that is a decimal integer from end to end. "-3" gives −3; "12a" fails because
// parsing stops before the end, and " 12", "+12", an empty string and a value beyond 32 bits fail
// as well. No exception is thrown, so text from another device cannot interrupt a refresh.
std::optional<std::int32_t> ParseInt(const std::string& text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The horizontal extent is given as anchors, center ± 0.16 of the parent's width, and zero offsets
// pin the edges to them. The two callers pass 0.28 and 0.62, giving 0.12–0.44 and 0.46–0.78, so
// the buttons sit side by side with a gap of 0.02.
engine::Button& ConfirmButton(engine::Entity& parent, std::string name, const char* caption, float center) {
  engine::Image& image = UI::Panel(parent, std::move(name), {}, {}, ConfirmButtonColor);
  image.Rect().SetAnchors({center - 0.16f, 0.22f}, {center + 0.16f, 0.38f});
  image.Rect().SetOffsetMin({0.0f, 0.0f});
  image.Rect().SetOffsetMax({0.0f, 0.0f});
  engine::Button& button = image.Owner().Add<engine::Button>();
  button.SetTargetVisual(&image);
  engine::Label& text = UI::Label(image.Owner(), "Text", caption, {}, {}, 28.0f);
  UI::Stretch(text.Rect());
  text.SetColor(engine::Color::White());
  return button;
}

}  // namespace

std::string OnlineRoomHud::FormatBusyState(OnlineMenuState state) {
  const int index = static_cast<int>(state) - 1;
  // The range is tested before the shift, since shifting by a negative or too large amount is
  // undefined. Values outside the table and states without a mask bit both give an empty string.
  if (index < 0 || index >= StateCount || (BusyMask & (1u << index)) == 0) return {};
  return BusyTexts[static_cast<std::size_t>(index)];
}

// Without a controller, or for a state outside the table, the caption falls back to "LEAVE ROOM".
std::string OnlineRoomHud::LeaveLabel(bool hasController, OnlineMenuState state) {
  const int index = static_cast<int>(state) - 1;
  if (!hasController || index < 0 || index >= StateCount) return LeaveRoom;
  return LeaveTexts[static_cast<std::size_t>(index)];
}

// Gives 0 until the manager listens. A client has only the list of connected ids to go by, while a
// server also looks at its client records and takes the larger count, so a peer missing from one
// of the two collections is still counted.
std::int32_t OnlineRoomHud::GetPeerConnectedCount(const netcode::NetworkManager* manager) {
  if (!manager || !manager->IsListening()) return 0;
  const auto n = static_cast<std::int32_t>(manager->ConnectedClientsIds().size());
  if (!manager->IsServer()) return n;
  return std::max(n, static_cast<std::int32_t>(manager->ConnectedClients().size()));
}

NetworkParticipant* OnlineRoomHud::FindLocalParticipant(netcode::ClientId localClientId) {
  const netcode::NetworkManager* manager = netcode::NetworkManager::Current();
  if (!manager) return nullptr;
  for (netcode::NetworkObject* object : manager->SpawnedObjects()) {
    if (!object || !object->IsSpawned() || object->OwnerClientId() != localClientId) continue;
    auto* participant = object->Owner().Find<NetworkParticipant>();
    // The host owns every bot too; a bot is never this device's player.
    if (participant && !participant->IsBot()) return participant;
  }
  return nullptr;
}

// Lists one line per occupied hub slot. If there is no hub, or no slot is occupied yet, it falls
// back to one placeholder line per connected player, so the roster can agree with the player count
// before the slots are filled.
std::string OnlineRoomHud::BuildRoster(const NetworkMatchHub* hub, const netcode::NetworkManager* manager,
                                       std::int32_t connected) {
  std::string text;
  if (hub) {
    const NetworkParticipant* local =
        manager ? FindLocalParticipant(manager->LocalClientId()) : nullptr;
    // −1 matches no slot, so nobody is marked YOU until the local participant has spawned.
    const int localId = local ? local->ParticipantId().Value : -1;
    std::array<bool, 4> hosts{};
    if (manager) {
      for (netcode::NetworkObject* object : manager->SpawnedObjects()) {
        // The host is recognised by ownership: client id 0 is the server's own id. Bots have the
        // same owner and are left out below, otherwise their slots would be marked HOST too. The
        // id is range-checked before it indexes the four-entry array.
        if (!object || !object->IsSpawned() || object->OwnerClientId() != 0) continue;
        const auto* participant = object->Owner().Find<NetworkParticipant>();
        const int id = participant ? participant->ParticipantId().Value : -1;
        if (participant && !participant->IsBot() && id >= 0 && id < 4) hosts[static_cast<std::size_t>(id)] = true;
      }
    }
    for (int id = 0; id < 4; ++id) {
      if (!hub->IsSlotOccupied(id)) continue;
      if (!text.empty()) text += '\n';
      // Slots count from 0 and the display from 1: an occupied slot 0 held by the host on its own
      // device reads "P1  YOU  HOST  •  CONNECTED".
      text += "P" + std::to_string(id + 1);
      if (id == localId) text += "  YOU";
      if (hosts[static_cast<std::size_t>(id)]) text += "  HOST";
      text += "  •  CONNECTED";
    }
  }
  if (!text.empty()) return text;
  for (std::int32_t i = 0; i < connected; ++i) {
    if (i > 0) text += '\n';
    text += "CONNECTING PLAYER…";
  }
  return text;
}

namespace {

// Falls back to the built-in catalog when the cache yields none, because the callers dereference
// the result without a check.
std::shared_ptr<const ArenaCatalog> LoadCatalog() {
  std::shared_ptr<const ArenaCatalog> catalog = ArenaCatalogCache::Load(engine::World::Current());
  return catalog ? catalog : ArenaCatalog::BuiltIn();
}

}  // namespace

std::string OnlineRoomHud::MapText(GameMode mode, bool hasHub, const std::string* mapProperty) {
  return MapText(mode, hasHub, mapProperty, *LoadCatalog());
}

// Picks the text in order of precedence. SuddenSkorrun with a hub ignores the property altogether;
// otherwise an absent or unparsable property means that no map is set, an id the catalog cannot
// resolve reads as a random map, and a resolved one shows its name and theme. hasHub matters
// because Refresh passes a placeholder mode while there is no hub.
std::string OnlineRoomHud::MapText(GameMode mode, bool hasHub, const std::string* mapProperty,
                                   const ArenaCatalog& catalog) {
  if (hasHub && mode == GameMode::SuddenSkorrun) return "CONVERGENCE\nFixed arena • Instant ring-out";
  // The property is another device's text: anything but a plain decimal integer is "not set".
  const std::optional<std::int32_t> id = mapProperty ? ParseInt(*mapProperty) : std::nullopt;
  if (!id) return "Map selected when the match starts";
  const std::shared_ptr<const ArenaDefinition> arena = catalog.Resolve(*id);
  if (!arena) return "RANDOM MAP\nRevealed at match start";
  return arena->DisplayName() + "\nVoid: " + ToString(arena->Theme());
}

// May run before or after the component wakes. Wire at the end rebinds the clicks to the buttons
// just stored; before waking it binds nothing, and OnEnabled does it later.
void OnlineRoomHud::Configure(OnlineSessionView* session, NetworkGameBootstrap* bootstrap, engine::Entity* root,
                              engine::Label* title, engine::Label* code, engine::Label* count,
                              engine::Label* roster, engine::Label* status, engine::Button* start,
                              engine::Button* leave, engine::Button* copy, engine::Button* returnToMenu,
                              engine::Label* waiting) {
  session_ = session;
  bootstrap_ = bootstrap;
  root_ = root;
  title_ = title;
  code_ = code;
  count_ = count;
  roster_ = roster;
  status_ = status;
  start_ = start;
  leave_ = leave;
  copy_ = copy;
  return_ = returnToMenu;
  waiting_ = waiting;
  // Configured before it joins its object, it builds the rest when it wakes.
  if (IsAwake()) BuildOwned();
  Wire();
}

void OnlineRoomHud::OnWake() { BuildOwned(); }

// Reached from both OnWake and Configure, so each part checks whether it already exists before
// building.
void OnlineRoomHud::BuildOwned() {
  BuildConfirm();
  if (!Owner().Find<NetworkQualityHud>()) Owner().Add<NetworkQualityHud>();
}

// Prefers the configured view, then the one found earlier, and searches again only when neither is
// present. The found view is cached in a mutable member, so the const method can spare later calls
// the search. Null is a normal result: callers then treat the room as one without a session.
OnlineSessionView* OnlineRoomHud::Session() const {
  if (OnlineSessionView* set = session_.Get(); set && set->Present()) return set;
  if (OnlineSessionView* found = found_.Get(); found && found->Present()) return found;
  OnlineSessionView* found = OnlineSessionView::Find();
  found_ = found;
  return found;
}

// The bootstrap's own peer comes first; the current global manager is used only when the bootstrap
// is missing or has no peer.
netcode::NetworkManager* OnlineRoomHud::Manager() const {
  if (const NetworkGameBootstrap* b = bootstrap_.Get()) {
    if (netcode::NetworkManager* peer = b->NetworkPeer()) return peer;
  }
  return netcode::NetworkManager::Current();
}

NetworkMatchDirector* OnlineRoomHud::Director() {
  if (!director_) director_ = GetScene().FindFirst<NetworkMatchDirector>(true);
  return director_.Get();
}

void OnlineRoomHud::OnStart() {
  director_ = GetScene().FindFirst<NetworkMatchDirector>(true);
  if (!root_) return;
  Layout();
}

// Runs once, guarded by laidOut_, because it creates objects and moves the root under a new
// parent; a second pass would duplicate the backdrop, the safe area, the map label and RETRY.
void OnlineRoomHud::Layout() {
  if (laidOut_) return;
  laidOut_ = true;
  // Under an online session the lobby is a screen of its own: the arena and its labels stay
  // out of sight around the room's panel (a direct LAN session keeps its panel in view).
  engine::Image& backdrop = UI::Panel(Owner(), "RoomBackdrop", {}, {}, UI::Background.WithAlpha(BackdropAlpha));
  UI::Stretch(backdrop.Rect());
  backdrop.SetHitTarget(false);
  backdrop.Owner().SetActive(false);
  backdrop_ = &backdrop.Owner();
  engine::UiRect& safe = UI::Rect(Owner(), "RoomSafeArea", {}, {});
  UI::Stretch(safe);
  safe.Owner().Add<SafeAreaPanel>();
  root_->GetTransform().SetParent(&safe.Owner().GetTransform(), false);
  if (auto* rect = root_->Find<engine::UiRect>()) UI::Place(*rect, {0.5f, 0.5f}, {}, {1200.0f, 860.0f});
  if (auto* image = root_->Find<engine::Image>()) image->SetColor(UI::Background);

  PlaceLabel(title_.Get(), {0.0f, 350.0f}, {1080.0f, 105.0f}, 42.0f);
  PlaceLabel(code_.Get(), {-280.0f, 215.0f}, {580.0f, 90.0f}, 58.0f);
  PlaceLabel(count_.Get(), {310.0f, 220.0f}, {480.0f, 65.0f}, 30.0f);
  PlaceLabel(roster_.Get(), {310.0f, 40.0f}, {480.0f, 250.0f}, 30.0f);
  PlaceLabel(status_.Get(), {0.0f, -225.0f}, {1080.0f, 95.0f}, 26.0f);
  PlaceLabel(waiting_.Get(), {310.0f, -135.0f}, {480.0f, 60.0f}, 26.0f);
  engine::Label& map = UI::Label(*root_, "Map", "", {-280.0f, 30.0f}, {540.0f, 145.0f}, 28.0f);
  map.SetHitTarget(false);
  map_ = &map;

  // START and RETRY share one place, as do LEAVE and the return button. This works because Refresh
  // shows them under opposing conditions: START needs no error and RETRY needs one; LEAVE needs
  // the host present and the return button needs it lost. Keep those conditions exclusive when
  // changing either.
  PlaceButton(start_.Get(), {315.0f, -330.0f}, {440.0f, 85.0f}, true);
  PlaceButton(leave_.Get(), {-350.0f, -330.0f}, {330.0f, 85.0f}, false);
  PlaceButton(copy_.Get(), {-280.0f, 133.0f}, {300.0f, 65.0f}, false);
  PlaceButton(return_.Get(), {-350.0f, -330.0f}, {330.0f, 85.0f}, false);
  // Remembers the scene's caption so that OnFrame can put it back after "COPIED" was shown.
  if (engine::Label* caption = CaptionOf(copy_.Get())) copyLabel_ = caption->Text();

  engine::Ref<OnlineRoomHud> self(this);
  engine::Button& retry = UI::Button(*root_, "Retry", "RETRY", {315.0f, -330.0f}, {440.0f, 85.0f}, {}, true);
  retry.Owner().SetActive(false);
  retry_ = &retry;
  // The confirmation was built under the screen's object when there was no root yet: keep it
  // last, over the rest.
  if (engine::Entity* confirm = confirmRoot_.Get()) {
    confirm->GetTransform().SetParent(&root_->GetTransform(), false);
    confirm->GetTransform().SetAsLastSibling();
  }
  // RETRY has only just been created, so the clicks are bound again to include it.
  Wire();
}

// Built at most once and left hidden. It goes under the root if that is already known, otherwise
// under this component's object until Layout moves it.
void OnlineRoomHud::BuildConfirm() {
  if (confirmRoot_) return;
  engine::Entity& parent = root_ ? *root_.Get() : Owner();
  engine::Image& panel = UI::Panel(parent, "LeaveConfirm", {}, {}, UI::Background);
  UI::Stretch(panel.Rect());
  confirmRoot_ = &panel.Owner();
  engine::Label& label = UI::Label(panel.Owner(), "ConfirmLabel", ConfirmText, {}, {}, 30.0f);
  label.Rect().SetAnchors({0.1f, 0.55f}, {0.9f, 0.85f});
  label.Rect().SetOffsetMin({0.0f, 0.0f});
  label.Rect().SetOffsetMax({0.0f, 0.0f});
  label.SetColor(engine::Color::White());
  confirmLabel_ = &label;
  confirmLeave_ = &ConfirmButton(panel.Owner(), "ConfirmLeave", "LEAVE", 0.28f);
  confirmCancel_ = &ConfirmButton(panel.Owner(), "ConfirmCancel", "CANCEL", 0.62f);
  panel.Owner().SetActive(false);
}

// Called from each visible refresh but builds only the first time, once a root exists. The new
// button would come after the confirmation among the siblings and cover it, so the confirmation is
// moved back to the end, and the clicks are bound again to include the button.
void OnlineRoomHud::EnsureLoadoutButton() {
  if (loadout_ || !root_) return;
  engine::Button& button = LoadoutPicker::Choice(*root_, "RoomLoadout", LoadoutLabel, 0.0f, {}, 72.0f);
  PlaceButton(&button, {-280.0f, -107.0f}, {500.0f, 72.0f}, false);
  loadout_ = &button;
  if (engine::Entity* confirm = confirmRoot_.Get()) confirm->GetTransform().SetAsLastSibling();
  Wire();
}

// Buttons are held by reference and may be gone by now; those are skipped and their tokens dropped
// with the list.
void OnlineRoomHud::Unwire() {
  for (Wiring& w : wired_) {
    if (engine::Button* b = w.button.Get()) b->Clicked.Unsubscribe(w.token);
  }
  wired_.clear();
}

// Can be called again at any time: the old subscriptions are removed first, so a click runs its
// action once however often the buttons are rebound. While the component is asleep or disabled it
// stops after the removal, leaving nothing bound.
void OnlineRoomHud::Wire() {
  Unwire();
  if (!IsAwake() || !IsActiveAndEnabled()) return;
  engine::Ref<OnlineRoomHud> self(this);
  const auto bind = [&](const engine::Ref<engine::Button>& button, void (OnlineRoomHud::*action)()) {
    if (engine::Button* b = button.Get()) {
      // The callback holds a checked reference instead of a raw this, so a click that arrives
      // after the screen is gone does nothing.
      wired_.push_back({button, b->Clicked.Subscribe([self, action] {
                          if (self) ((*self.Get()).*action)();
                        })});
    }
  };
  bind(start_, &OnlineRoomHud::HandleStartMatch);
  bind(leave_, &OnlineRoomHud::HandleLeave);
  bind(copy_, &OnlineRoomHud::HandleCopyCode);
  bind(return_, &OnlineRoomHud::HandleReturnToMenu);
  bind(confirmLeave_, &OnlineRoomHud::LeaveNow);
  bind(confirmCancel_, &OnlineRoomHud::HideConfirm);
  bind(retry_, &OnlineRoomHud::Retry);
  bind(loadout_, &OnlineRoomHud::OpenRoomLoadout);
}

// Leaves subscribed_ false when there is no session or no event yet, which lets the timer in
// OnFrame try again at each refresh. Once subscribed, further calls return at once.
void OnlineRoomHud::Subscribe() {
  if (subscribed_) return;
  OnlineSessionView* session = Session();
  engine::Event<>* changed = session ? session->StateChanged() : nullptr;
  if (!changed) return;
  engine::Ref<OnlineRoomHud> self(this);
  stateToken_ = changed->Subscribe([self] {
    if (self) self->Refresh();
  });
  subscribedSession_ = session;
  subscribed_ = true;
}

void OnlineRoomHud::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  // Uses the view that was subscribed to rather than Session(), which may by now return a
  // different one that does not know this token.
  if (OnlineSessionView* session = subscribedSession_.Get()) {
    if (engine::Event<>* changed = session->StateChanged()) changed->Unsubscribe(stateToken_);
  }
  subscribedSession_.Reset();
}

void OnlineRoomHud::OnEnabled() {
  Wire();
  Subscribe();
}

void OnlineRoomHud::OnDisabled() {
  Unwire();
  Unsubscribe();
}

void OnlineRoomHud::OnDestroyed() {
  Unwire();
  Unsubscribe();
}

// Works on unscaled time, so a paused or slowed game does not hold up the refresh or the copy
// caption. nextRefresh_ starts at 0, which makes the first frame refresh.
void OnlineRoomHud::OnFrame() {
  const double now = engine::World::Current().GetTime().UnscaledTimeAsDouble();
  // −1 means that no caption is waiting to be restored. A copy at 10.0 s sets the deadline to 12.0
  // s, and the first frame at or after that restores the caption.
  if (copiedUntil_ >= 0.0 && now >= copiedUntil_) {
    copiedUntil_ = -1.0;
    SetText(copy_.Get(), copyLabel_);
  }
  if (now >= nextRefresh_) {
    nextRefresh_ = now + RefreshSeconds;
    Subscribe();  // the controller may have come after this screen
    Refresh();
  }
  // These checks come before the back press is read or consumed, so a hidden lobby or an open
  // loadout picker leaves the press for others.
  if (!root_ || !root_->ActiveSelf() || LoadoutPicker::OpenPicker()) return;
  if (!OnlineAndroidBack::WasPressedThisFrame()) return;
  OnlineAndroidBack::Consume();
  const NetworkGameBootstrap* b = bootstrap_.Get();
  const bool hostLost = b && b->Status() == NetworkGameBootstrap::ConnectionStatus::HostDisconnected;
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  const bool waiting = !hub || hub->Phase() == RoundState::Waiting;
  // One press does one thing: it closes the confirmation if that is open, otherwise returns to the
  // menu after a host loss, otherwise starts leaving. Testing the confirmation first keeps a
  // second press from opening it again through HandleLeave.
  if (ConfirmShowing()) {
    HideConfirm();
  } else if (hostLost || (Session() && Session()->IsHandlingHostLoss())) {
    HandleReturnToMenu();
  } else if (waiting) {
    HandleLeave();
  }
}

// Compares before setting, so unchanged texts cost no label update. The counter goes up once per
// changed label, and one refresh can add several.
void OnlineRoomHud::SetText(engine::Label* label, const std::string& text) {
  if (!label || label->Text() == text) return;
  label->SetText(text);
  ++textChanges_;
}

void OnlineRoomHud::SetText(engine::Button* button, const std::string& text) { SetText(CaptionOf(button), text); }

void OnlineRoomHud::Show(engine::Button* button, bool shown) {
  if (button && button->Owner().ActiveSelf() != shown) button->Owner().SetActive(shown);
}

void OnlineRoomHud::Show(engine::Label* label, bool shown) {
  if (label && label->Owner().ActiveSelf() != shown) label->Owner().SetActive(shown);
}

bool OnlineRoomHud::ConfirmShowing() const { return confirmRoot_ && confirmRoot_->ActiveSelf(); }

void OnlineRoomHud::Refresh() {
  OnlineSessionView* session = Session();
  const NetworkGameBootstrap* b = bootstrap_.Get();
  netcode::NetworkManager* manager = Manager();
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  const OnlineMenuState state = session ? session->State() : S::Idle;
  const bool relay = b && b->TransportMode() == NetworkGameBootstrap::NetworkTransportMode::RelaySession;
  // The network stop after a host loss leaves the bootstrap Disconnected; the controller still
  // handles the loss, and the screen keeps its host-lost view.
  const bool hostLost = (b && b->Status() == NetworkGameBootstrap::ConnectionStatus::HostDisconnected) ||
                        (session && session->IsHandlingHostLoss());
  const bool waiting = !hub || hub->Phase() == RoundState::Waiting;
  const bool busy = session && IsBusy(state);
  const bool error = session && state == S::Error;
  const bool quick = session && session->IsQuickPlay();
  const bool hasSession = session && session->HasSession();
  const std::string code = session ? session->SessionCode() : std::string();

  // Needs a reason to show the lobby, and also a match that has not begun. A host loss satisfies
  // both sides, so the screen comes back even in the middle of a match.
  const bool visible = (hostLost || relay || busy || hasSession || error) && (hostLost || waiting);
  if (engine::Entity* root = root_.Get(); root && root->ActiveSelf() != visible) root->SetActive(visible);
  const bool backdrop = visible && (relay || session != nullptr);
  if (engine::Entity* b = backdrop_.Get(); b && b->ActiveSelf() != backdrop) b->SetActive(backdrop);
  if (!visible) {
    // A successful start keeps starting_ set until the lobby disappears; clearing it here lets
    // START work again when the screen next opens.
    starting_ = false;
    return;
  }
  if (!root_) return;

  // The local participant and the loadout button.
  EnsureLoadoutButton();
  NetworkParticipant* local = manager ? FindLocalParticipant(manager->LocalClientId()) : nullptr;
  const bool privateRoom = session && !quick;
  Show(loadout_.Get(), privateRoom && waiting && !hostLost);
  if (engine::Button* loadout = loadout_.Get()) {
    // Locked once a start is under way, so the loadout cannot be changed from here between the
    // request and the match.
    loadout->SetInteractable(local && local->CanSelectLoadout() && !error && !starting_);
  }

  std::string title = quick ? "QUICK PLAY" : "PRIVATE ROOM";
  if (hub) title += "\n" + std::string(GameRules::For(hub->Mode()).DisplayName());
  SetText(title_.Get(), title);
  SetText(code_.Get(), code.empty() ? "------" : code);
  Show(code_.Get(), !quick);

  const std::int32_t hubCount = hub ? hub->ConnectedCount() : 0;
  const std::int32_t networkCount = GetPeerConnectedCount(manager);
  // Evaluated at each use and gives 0 when there is no session or the session does not know its
  // player count.
  const auto sessionCount = [&] { return session ? session->SessionPlayerCount().value_or(0) : 0; };
  NetworkMatchDirector* director = Director();
  // The roster that decides whether a match can start, kept apart from the displayed count below.
  // The director's own count wins; the other sources are combined only while there is no director.
  const std::int32_t startRoster =
      director ? director->GameplayRosterCount()
               : OnlineSessionRules::ResolveStartRosterCount(hubCount, 0, networkCount, sessionCount());
  const std::int32_t connected = OnlineSessionRules::ResolveConnectedCount(hubCount, networkCount, sessionCount());
  SetText(count_.Get(), "PLAYERS " + std::to_string(connected) + " / " +
                            std::to_string(OnlineSessionRules::MaxPlayers));
  SetText(roster_.Get(), BuildRoster(hub, manager, connected));

  const bool server = manager && manager->IsServer();
  const bool listening = manager && manager->IsListening();
  const bool localHost =
      OnlineSessionRules::IsLocalGameHost(server, manager && manager->IsHost(), session && session->IsSessionHost());
  const bool startShown = privateRoom && !error && OnlineSessionRules::ShouldShowStartMatch(localHost, waiting, hostLost);
  const bool startEnabled = startShown && !starting_ && session && !busy && !error &&
                            OnlineSessionRules::CanEnableStartMatch(server, listening, startRoster);
  Show(start_.Get(), startShown);
  if (engine::Button* start = start_.Get()) start->SetInteractable(startEnabled);

  const std::optional<std::string> mapProperty = session ? session->SessionProperty("map") : std::nullopt;
  const GameMode mode = hub ? hub->Mode() : GameMode::OrvelleSurvival;
  // Joins everything the map text depends on. Mode value 1 with a hub and property "7" gives
  // "1hp7"; without hub and property it gives "1-". The "p" tells an empty property from an absent
  // one. Anything new that MapText depends on must be added to the key, or the label goes stale.
  std::string mapKey = std::to_string(static_cast<int>(mode)) + (hub ? "h" : "-") + (mapProperty ? "p" + *mapProperty : "");
  if (!mapKeySet_ || mapKey != mapKey_) {
    mapKeySet_ = true;
    mapKey_ = std::move(mapKey);
    // Loaded when first needed and then kept, so later key changes do not go through the cache
    // again.
    if (!catalog_) catalog_ = LoadCatalog();
    SetText(map_.Get(), MapText(mode, hub != nullptr, mapProperty ? &*mapProperty : nullptr, *catalog_));
  }

  Show(retry_.Get(), error && !hostLost);
  if (engine::Button* retry = retry_.Get()) retry->SetInteractable(session && session->CanRetryRequest());

  Show(waiting_.Get(), privateRoom && waiting && !hostLost && !localHost);
  if (privateRoom && waiting) SetText(waiting_.Get(), "WAITING FOR HOST...");

  Show(leave_.Get(), !hostLost);
  if (engine::Button* leave = leave_.Get()) leave->SetInteractable(state != S::Leaving);
  SetText(leave_.Get(), LeaveLabel(session != nullptr, state));
  Show(copy_.Get(), privateRoom && !hostLost && !code.empty());
  Show(return_.Get(), hostLost);

  if (engine::Label* status = status_.Get()) status->SetColor(hostLost || error ? ErrorColor : UI::Muted);
  std::string line;
  if (hostLost) {
    // While the controller handles the loss it has the player's message (host gone, session
    // ended, could not connect).
    const std::string message = session ? session->UserMessage() : std::string();
    // The session's message is used only while it is handling the loss and has something to say;
    // otherwise the fixed text stands in.
    line = session && session->IsHandlingHostLoss() && !message.empty() ? message : HostLostText;
  } else if (error) {
    // error is true only with a session, so the pointer needs no check here; the same holds for
    // quick further down.
    line = session->UserMessage();
    if (line.empty()) line = "COULD NOT CONNECT. RETRY OR GO BACK.";
  } else if (busy) {
    line = FormatBusyState(state);
  } else if (quick) {
    // −1 also stands for a missing hub. Any negative value means that no countdown is running, a
    // positive one is shown, as in "BOTS JOIN IN 5", and 0 means that the open slots are being
    // filled.
    const std::int32_t seconds = hub ? hub->QuickPlaySeconds() : -1;
    if (session->QuickPlayAdmissionClosed() && hub && seconds < 0) {
      line = "MATCH CLOSED — LEAVE TO FIND ANOTHER MATCH";
    } else if (!hub) {
      line = "FINDING MATCH...";
    } else if (seconds < 0) {
      line = "WAITING FOR PLAYERS...";
    } else if (seconds > 0) {
      line = "WAITING FOR PLAYERS — BOTS JOIN IN " + std::to_string(seconds);
    } else {
      line = "FILLING OPEN SLOTS...";
    }
  } else if (startEnabled || !startShown) {
    // No hint is needed when START can be pressed or is not shown at all; the branches below serve
    // a START that is visible but disabled.
    line.clear();
  } else if (server) {
    if (startRoster < OnlineSessionRules::MinPlayersToStart) {
      // Tells a player still on the way from one who is missing. With a start roster of 1, a
      // session count of 2 means that someone has joined but is not in the roster yet; a session
      // count of 1 means that another player is needed.
      line = startRoster < sessionCount() ? "WAITING FOR PLAYER TO CONNECT..." : "NEED 2 PLAYERS TO START";
    } else {
      line = "START MATCH WHEN READY";
    }
  } else {
    line = "CONNECTING...";
  }
  SetText(status_.Get(), line);
}

// Rechecks the button's state because this method is public and can be called without a click.
// starting_ takes the director's answer, so a refused start leaves the button usable, and the
// immediate refresh shows the result without waiting for the timer.
void OnlineRoomHud::HandleStartMatch() {
  NetworkMatchDirector* director = GetScene().FindFirst<NetworkMatchDirector>(true);
  engine::Button* start = start_.Get();
  if (!director || !start || !start->IsInteractable() || starting_) return;
  starting_ = director->ServerTryStartMatch();
  Refresh();
}

// Quick play, a busy state and an error leave at once. A settled private room, or a room without a
// session, asks first, since a host leaving closes it for everyone.
void OnlineRoomHud::HandleLeave() {
  OnlineSessionView* session = Session();
  const OnlineMenuState state = session ? session->State() : S::Idle;
  if ((session && session->IsQuickPlay()) || (session && (IsBusy(state) || state == S::Error))) {
    LeaveNow();
  } else {
    ShowConfirm();
  }
}

// With a session, the whole departure is handed to it and the steps below are skipped. Without
// one, the screen stops the network itself and then loads the menu.
void OnlineRoomHud::LeaveNow() {
  HideConfirm();
  if (OnlineSessionView* session = Session()) {
    session->RequestLeave();
    return;
  }
  if (NetworkGameBootstrap* b = bootstrap_.Get()) b->Stop();
  // Set before the menu is loaded, so that the request is in place when the menu scene comes up.
  OnlineSessionIntent::SetReturnToOnlineMenu(true);
  SceneNavigator::LoadMainMenu();
}

void OnlineRoomHud::HandleReturnToMenu() {
  if (OnlineSessionView* session = Session()) {
    session->ReturnToMenuAfterHostLoss();
    return;
  }
  OnlineSessionIntent::SetReturnToOnlineMenu(true);
  SceneNavigator::LoadMainMenu();
}

// Does nothing without a code. A second press while "COPIED" is showing only extends the time,
// because the caption to restore was saved during layout and is not read again here.
void OnlineRoomHud::HandleCopyCode() {
  const OnlineSessionView* session = Session();
  const std::string code = session ? session->SessionCode() : std::string();
  if (code.empty()) return;
  engine::Clipboard::Current().SetText(code);
  SetText(copy_.Get(), CopiedLabel);
  copiedUntil_ = engine::World::Current().GetTime().UnscaledTimeAsDouble() + CopiedSeconds;
}

// Moved to the end of the siblings at each showing, so that anything added to the panel since then
// does not cover it.
void OnlineRoomHud::ShowConfirm() {
  engine::Entity* confirm = confirmRoot_.Get();
  if (!confirm) return;
  confirm->GetTransform().SetAsLastSibling();
  confirm->SetActive(true);
  Wire();
}

void OnlineRoomHud::HideConfirm() {
  if (engine::Entity* confirm = confirmRoot_.Get()) confirm->SetActive(false);
}

void OnlineRoomHud::Retry() {
  if (OnlineSessionView* session = Session()) session->RetryLastRequest();
}

// Checks the participant again because the button's state dates from the last refresh and
// selection may have closed since.
void OnlineRoomHud::OpenRoomLoadout() {
  netcode::NetworkManager* manager = Manager();
  NetworkParticipant* local = manager ? FindLocalParticipant(manager->LocalClientId()) : nullptr;
  if (!local || !local->CanSelectLoadout()) return;
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  OnlineRoomLoadoutOwner& owner = OnlineRoomLoadoutOwner::For(*local);
  engine::Ref<NetworkParticipant> participant(local);
  LoadoutPicker::Show(
      root_ ? *root_.Get() : Owner(), hub ? hub->Mode() : GameMode::OrvelleSurvival,
      [participant](const PlayerLoadout& loadout) {
        if (NetworkParticipant* p = participant.Get()) p->RequestLoadout(loadout);
      },
      engine::RefTo<ILoadoutPickerOwner>(&owner), {}, RoomLoadoutConfirm);
}

}  // namespace game
