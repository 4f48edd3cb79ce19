/*
 * Runs the connection panel: button presses go to the bootstrap or the match director, and OnFrame
 * polls the bootstrap, the network peer and the hub to refresh texts and visibility. Enabling
 * first finds or builds the match controls, then subscribes to the buttons, fills blank fields and
 * applies visibility. Hiding works on two levels: a group fades the whole panel, while single
 * controls are switched on and off by connection and match state. Widget references may be empty,
 * so they are tested before use.
 */
#include "game/online/NetworkConnectionHud.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiRect.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkMatchSessionRules.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/online/OnlineSessionView.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/ui/NetworkCombatHud.h"
#include "game/ui/ProductionUi.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

using UI = ProductionUi;
using Status = NetworkGameBootstrap::ConnectionStatus;

constexpr engine::Color ButtonColor{0.18f, 0.55f, 0.32f, 1.0f};
constexpr engine::Vec2 TopCentre{0.5f, 1.0f};

// A missing bootstrap counts as idle, and so do a failed connection and a lost host, so HOST and
// JOIN come back for another try.
bool IsIdle(const NetworkGameBootstrap* b) {
  if (!b) return true;
  const Status s = b->Status();
  return s == Status::Disconnected || s == Status::ConnectionFailed || s == Status::HostDisconnected;
}

// Anchors and pivot all sit at the top centre, so the position is the offset between the two top
// edges: y of -270 puts the control 270 units below the panel's top.
void PlaceTop(engine::UiRect& rect, engine::Vec2 position, engine::Vec2 size) {
  rect.SetAnchors(TopCentre, TopCentre);
  rect.SetPivot(TopCentre);
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
}

engine::Label& PanelLabel(engine::Entity& panel, std::string name, std::string text, engine::Vec2 position) {
  engine::Label& label = UI::Label(panel, std::move(name), std::move(text), {}, {}, 20.0f);
  PlaceTop(label.Rect(), position, {320.0f, 36.0f});
  label.SetColor(engine::Color::White());
  return label;
}

engine::Button& PanelButton(engine::Entity& panel, std::string name, std::string caption, engine::Vec2 position) {
  engine::Image& image = UI::Panel(panel, std::move(name), {}, {}, ButtonColor);
  PlaceTop(image.Rect(), position, {220.0f, 40.0f});
  engine::Button& button = image.Owner().Add<engine::Button>();
  button.SetTargetVisual(&image);
  engine::Label& text = UI::Label(image.Owner(), "Label", std::move(caption), {}, {}, 20.0f);
  UI::Stretch(text.Rect());
  text.SetColor(engine::Color::White());
  // Starts inactive; OnFrame shows it once a match can start.
  image.Owner().SetActive(false);
  return button;
}

template <class T>
T* Child(engine::Entity& panel, std::string_view name) {
  engine::Entity* child = panel.FindChild(name);
  return child ? child->Find<T>() : nullptr;
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Compares the object's own flag, not its state in the hierarchy, so a hidden parent doesn't cause
// a repeated SetActive each frame.
void Show(engine::Entity* entity, bool shown) {
  if (entity && entity->ActiveSelf() != shown) entity->SetActive(shown);
}

template <class T>
void Show(T* component, bool shown) {
  if (component) Show(&component->Owner(), shown);
}

}  // namespace

std::string NetworkConnectionHud::FormatStatus(Status status) {
  switch (status) {
    case Status::Disconnected: return "Disconnected";
    case Status::Hosting: return "Hosting";
    case Status::Connecting: return "Connecting";
    case Status::Connected: return "Connected";
    case Status::ConnectionFailed: return "Connection Failed";
    case Status::HostDisconnected: return "HOST DISCONNECTED";
  }
  // Reached by a value outside the cases above, which is shown as its number.
  return std::to_string(static_cast<std::int32_t>(status));
}

// The pending intent is tested first, since it covers the time before the controller has taken it
// over. With neither an intent nor a session view, the panel may show.
bool NetworkConnectionHud::IsLanDeveloperUiVisible() {
  if (OnlineSessionIntent::IsRelayIntent()) return false;
  // The controller consumes the intent as it starts; from then on it says whether the scene
  // was entered for a relay session.
  const OnlineSessionView* session = OnlineSessionView::Find();
  return !(session && (session->IsQuickPlay() || session->TookRelayIntent()));
}

// Bots are passed over even when their object carries the local client's id, so a bot's seat isn't
// marked as the player's own. Returns null until a matching participant has spawned.
NetworkParticipant* NetworkConnectionHud::FindLocalParticipant(netcode::ClientId localClientId) {
  for (NetworkParticipant* p : engine::World::Current().GetScene().FindAll<NetworkParticipant>()) {
    const auto* object = p->Owner().Find<netcode::NetworkObject>();
    if (object && object->IsSpawned() && object->OwnerClientId() == localClientId && !p->IsBot()) return p;
  }
  return nullptr;
}

std::string NetworkConnectionHud::BuildScoreText(const NetworkMatchHub* hub, const netcode::NetworkManager* manager) {
  if (!hub) return {};
  std::string text = "CONNECTED: " + std::to_string(hub->ConnectedCount()) + " / " +
                     std::to_string(NetworkPrototypeConfig::MaxPlayers);
  const NetworkParticipant* local = manager ? FindLocalParticipant(manager->LocalClientId()) : nullptr;
  // Seat ids start at 0, so -1 matches none and no line is marked.
  const int localId = local ? local->ParticipantId().Value : -1;
  // Empty seats get no line. With seats 0 and 2 taken and the local player in seat 2, two lines
  // follow the count, and the second has its label between > and <.
  for (int id = 0; id < NetworkPrototypeConfig::MaxPlayers; ++id) {
    if (!hub->IsSlotOccupied(id)) continue;
    const std::string label = NetworkMatchSessionRules::DisplayLabel(ParticipantId(id));
    text += '\n';
    text += id == localId ? ">" + label + "<  " : label + "   ";
    text += std::to_string(hub->GetScore(id));
  }
  return text;
}

void NetworkConnectionHud::Configure(NetworkGameBootstrap* bootstrap, engine::TextField* address,
                                     engine::TextField* port, engine::Label* status, engine::Button* host,
                                     engine::Button* join, engine::Button* disconnect, engine::Button* startMatch,
                                     engine::Label* waiting, engine::Label* score) {
  bootstrap_ = bootstrap;
  address_ = address;
  port_ = port;
  status_ = status;
  host_ = host;
  join_ = join;
  disconnect_ = disconnect;
  start_ = startMatch;
  waiting_ = waiting;
  score_ = score;
  // Before waking or while disabled, binding is left to OnEnabled. Start, waiting and score
  // controls passed as null are also found or built there.
  if (IsAwake() && IsActiveAndEnabled()) Bind();
  FillFields();
}

// Takes the status label's parent as the panel and falls back to this component's own object, so
// the result is never null.
engine::Entity* NetworkConnectionHud::Panel() const {
  const engine::Label* status = status_.Get();
  engine::Transform* parent = status ? status->Owner().GetTransform().Parent() : nullptr;
  return parent ? &parent->Owner() : &Owner();
}

void NetworkConnectionHud::OnEnabled() {
  // MatchPanelShown looks for the combat HUD on this same object.
  if (!Owner().Find<NetworkCombatHud>()) Owner().Add<NetworkCombatHud>();
  // Must come before Bind, which skips empty references: a start button built afterwards would
  // have no handler.
  EnsureMatchControls();
  Bind();
  FillFields();
  // Before the first frame draws: a scene entered for a relay session never shows HOST or JOIN.
  ApplyVisibility();
}

void NetworkConnectionHud::OnDisabled() { Unbind(); }

// Each control is taken from its configured reference, else from a child of that name, else built.
// The lookup by name keeps a control that already exists from being built twice.
void NetworkConnectionHud::EnsureMatchControls() {
  engine::Entity& panel = *Panel();
  if (auto* rect = panel.Find<engine::UiRect>()) {
    const engine::Vec2 size = rect->SizeDelta();
    // A panel that is too low gets the grown height; its width may grow but never shrinks.
    if (size.y < MinPanelHeight) rect->SetSizeDelta({std::max(size.x, GrownPanel.x), GrownPanel.y});
  }
  if (!start_) {
    start_ = Child<engine::Button>(panel, "StartMatchButton");
    if (!start_) start_ = &PanelButton(panel, "StartMatchButton", "START MATCH", {0.0f, -270.0f});
  }
  if (!waiting_) {
    waiting_ = Child<engine::Label>(panel, "WaitingLabel");
    // Shares its position with the start button. OnFrame shows the button to the server alone and
    // this label to clients alone, so the two don't overlap.
    if (!waiting_) waiting_ = &PanelLabel(panel, "WaitingLabel", WaitingText, {0.0f, -270.0f});
  }
  if (!score_) {
    score_ = Child<engine::Label>(panel, "ScoreLabel");
    if (!score_) {
      engine::Label& score = PanelLabel(panel, "ScoreLabel", "", {0.0f, -320.0f});
      score.SetFontSize(18.0f);
      // The connected count and a line per seat.
      score.Rect().SetSizeDelta({320.0f, 120.0f});
      score_ = &score;
    }
  }
}

void NetworkConnectionHud::Unbind() {
  for (Wiring& w : wired_) {
    // A button that is already gone is skipped, and its token is dropped with the list.
    if (engine::Button* b = w.button.Get()) b->Clicked.Unsubscribe(w.token);
  }
  wired_.clear();
}

void NetworkConnectionHud::Bind() {
  // Bind runs from both Configure and OnEnabled. Without dropping the old subscriptions first, one
  // press would run its action twice.
  Unbind();
  engine::Ref<NetworkConnectionHud> self(this);
  const auto bind = [&](const engine::Ref<engine::Button>& button, void (NetworkConnectionHud::*action)()) {
    if (engine::Button* b = button.Get()) {
      // The handler holds a reference and tests it on each press, so a press does nothing once the
      // reference is empty.
      wired_.push_back({button, b->Clicked.Subscribe([self, action] {
                          if (self) ((*self.Get()).*action)();
                        })});
    }
  };
  bind(host_, &NetworkConnectionHud::Host);
  bind(join_, &NetworkConnectionHud::Join);
  bind(disconnect_, &NetworkConnectionHud::Disconnect);
  bind(start_, &NetworkConnectionHud::StartMatch);
}

// Fills blank fields alone, so text the player has typed survives a disable and enable.
void NetworkConnectionHud::FillFields() {
  const NetworkGameBootstrap* b = bootstrap_.Get();
  if (!b) return;
  if (engine::TextField* address = address_.Get(); address && IsBlank(address->Text())) {
    address->SetTextWithoutNotify(b->ConnectAddress());
  }
  if (engine::TextField* port = port_.Get(); port && IsBlank(port->Text())) {
    port->SetTextWithoutNotify(std::to_string(b->Port()));
  }
}

void NetworkConnectionHud::ApplyFields() {
  NetworkGameBootstrap* b = bootstrap_.Get();
  if (!b) return;
  if (const engine::TextField* address = address_.Get()) b->SetConnectAddress(address->Text());
  if (const engine::TextField* port = port_.Get()) {
    const std::string& text = port->Text();
    std::uint16_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a decimal number that fits 16 bits. "7777" is set; "77a" stops before
    // the end, "70000" is out of range and " 7777" fails on its space, and in these cases the
    // bootstrap keeps its earlier port.
    if (!text.empty() && ec == std::errc() && ptr == end) b->SetPort(value);
  }
}

void NetworkConnectionHud::SetFields(const std::string& address, const std::string& port) {
  if (engine::TextField* field = address_.Get()) field->SetTextWithoutNotify(address);
  if (engine::TextField* field = port_.Get()) field->SetTextWithoutNotify(port);
}

void NetworkConnectionHud::PressStart(bool host) {
  if (engine::Button* button = host ? host_.Get() : join_.Get()) button->Press();
}

void NetworkConnectionHud::PressStartMatch() {
  if (engine::Button* button = start_.Get()) button->Press();
}

void NetworkConnectionHud::Host() {
  // The typed address and port must be on the bootstrap before it starts; Join keeps the same
  // order.
  ApplyFields();
  if (NetworkGameBootstrap* b = bootstrap_.Get()) b->StartHost();
}

void NetworkConnectionHud::Join() {
  ApplyFields();
  if (NetworkGameBootstrap* b = bootstrap_.Get()) b->StartClient();
}

void NetworkConnectionHud::Disconnect() {
  if (NetworkGameBootstrap* b = bootstrap_.Get()) b->Stop();
}

void NetworkConnectionHud::StartMatch() {
  if (NetworkMatchDirector* director = GetScene().FindFirst<NetworkMatchDirector>(true)) director->ServerTryStartMatch();
}

bool NetworkConnectionHud::MatchPanelShown() const {
  const NetworkCombatHud* hud = Owner().Find<NetworkCombatHud>();
  if (!hud) return false;
  const engine::Entity* vote = hud->UpgradePanel();
  const engine::Entity* result = hud->MatchResultPanel();
  // Asks for the state in the hierarchy, so a vote or result panel under a hidden parent doesn't
  // count as shown.
  return (vote && vote->ActiveInHierarchy()) || (result && result->ActiveInHierarchy());
}

void NetworkConnectionHud::ApplyVisibility() {
  const NetworkGameBootstrap* b = bootstrap_.Get();
  const bool relay = b && b->TransportMode() == NetworkGameBootstrap::NetworkTransportMode::RelaySession;
  // The match HUD's vote and result panels span the screen: the panel steps aside for them.
  const bool visible = !relay && IsLanDeveloperUiVisible() && !MatchPanelShown();
  engine::Entity* panel = Panel();
  if (!group_ && panel) group_ = &panel->FindOrAdd<engine::UiGroup>();
  if (engine::UiGroup* group = group_.Get()) {
    // Hides by alpha and input flags and leaves the object active, since the panel may be this
    // component's own object (see Panel).
    group->SetAlpha(visible ? 1.0f : 0.0f);
    group->SetInteractable(visible);
    group->SetBlocksPointers(visible);
  }

  // The idle controls (HOST, JOIN and the two fields) and the disconnect button are never switched
  // on together, and a hidden panel switches off both sets.
  const bool idle = IsIdle(b);
  for (engine::Button* button : {host_.Get(), join_.Get()}) {
    Show(button, idle && visible);
    if (button) button->SetInteractable(idle && visible);
  }
  Show(address_.Get(), idle && visible);
  Show(port_.Get(), idle && visible);
  Show(disconnect_.Get(), !idle && visible);
}

void NetworkConnectionHud::OnFrame() {
  const NetworkGameBootstrap* b = bootstrap_.Get();
  // Prefers the bootstrap's own peer and turns to the current manager when there is no bootstrap
  // or it has no peer.
  const netcode::NetworkManager* manager = b && b->NetworkPeer() ? b->NetworkPeer() : netcode::NetworkManager::Current();
  const bool listening = manager && manager->IsListening();
  const bool server = manager && manager->IsServer();
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  const bool lobby = hub && hub->Phase() == RoundState::Waiting;
  const bool relay = b && b->TransportMode() == NetworkGameBootstrap::NetworkTransportMode::RelaySession;

  if (engine::Label* status = status_.Get(); status && b && !relay) {
    // A lost host is tested first, so its text wins whether or not the peer still listens. Texts
    // here are set only when they differ from what is shown.
    if (b->Status() == Status::HostDisconnected) {
      if (status->Text() != HostLostText) status->SetText(HostLostText);
    } else if (!listening || (hub && hub->StatusLabel() && hub->StatusLabel() != status)) {
      // While listening the hub writes its texts here, unless it has a label of its own: then
      // this line keeps the connection status rather than a stale one.
      const std::string line = "Status: " + FormatStatus(b->Status());
      if (status->Text() != line) status->SetText(line);
    }
  }

  ApplyVisibility();

  const NetworkMatchDirector* director = GetScene().FindFirst<NetworkMatchDirector>(true);
  // The director's roster count comes first, then the hub's connected count, then 0, which keeps
  // the start button hidden.
  const std::int32_t roster = director ? director->GameplayRosterCount() : hub ? hub->ConnectedCount() : 0;
  // A listening server in the waiting phase with one on the roster sees no start button; the
  // second brings it up, and a fifth would hide it again.
  const bool canStart = server && lobby && listening && !relay && roster >= 2 && roster <= 4;
  Show(start_.Get(), canStart);
  if (engine::Button* start = start_.Get()) start->SetInteractable(canStart);
  Show(waiting_.Get(), listening && !relay && lobby && !server);
  const bool scores = listening && !relay;
  Show(score_.Get(), scores);
  if (engine::Label* score = score_.Get(); score && scores) {
    // While listening without a hub the text is empty, which clears scores left from an earlier
    // one.
    const std::string text = BuildScoreText(hub, manager);
    if (score->Text() != text) score->SetText(text);
  }
}

}  // namespace game
