/*
 * Reduces what the player can currently see of the menu, session, room and match to one
 * OnlineStateLine and prints it when it has changed. Emit calls CollectStateLine, which makes the
 * given world current, picks up the scene and session fields, lets ReadMatch add scores and
 * roster, and ends with the usable buttons. ReadMatch joins two sources by participant id: the
 * match hub for scores and occupancy, and the spawned network objects for the bot, host and
 * local-player flags. A source that is absent or being destroyed leaves its fields at their
 * defaults.
 */
#include "game/app/StateLineProbe.h"

#include <array>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiInputInjector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/online/OnlineRoomHud.h"
#include "game/online/OnlineSessionController.h"
#include "game/ui/MainMenuController.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {

namespace {

const char* MenuScreenName(MenuScreen screen) {
  switch (screen) {
    case MenuScreen::Home: return "Home";
    case MenuScreen::Play: return "Play";
    case MenuScreen::PrivateRoom: return "PrivateRoom";
  }
  return "Home";
}

const char* PhaseName(RoundState phase) {
  switch (phase) {
    case RoundState::Waiting: return "Waiting";
    case RoundState::Playing: return "Playing";
    case RoundState::RoundOver: return "RoundOver";
    case RoundState::UpgradeSelection: return "UpgradeSelection";
    case RoundState::Resetting: return "Resetting";
    case RoundState::MatchOver: return "MatchOver";
  }
  return "Waiting";
}

struct SeatFacts {
  bool bot = false;
  bool host = false;
  bool you = false;
};

// The array index is the participant id. A seat with no spawned participant keeps all three flags
// false, as does every seat when there is no network manager.
std::array<SeatFacts, 4> ReadSeats() {
  std::array<SeatFacts, 4> seats{};
  const netcode::NetworkManager* manager = netcode::NetworkManager::Current();
  if (!manager) return seats;
  for (netcode::NetworkObject* object : manager->SpawnedObjects()) {
    if (!object || !object->IsSpawned()) continue;
    const auto* participant = object->Owner().Find<NetworkParticipant>();
    // An object without a NetworkParticipant gets -1, so the range check below skips it together
    // with ids that would index outside the four seats.
    const int id = participant ? participant->ParticipantId().Value : -1;
    if (id < 0 || id >= 4) continue;
    SeatFacts& seat = seats[static_cast<std::size_t>(id)];
    seat.bot = participant->IsBot();
    // Client id 0 counts as the host. Bots are ruled out first, because a bot owned by client 0
    // would otherwise be reported as the host, and on that machine as the local player too.
    seat.host = !seat.bot && object->OwnerClientId() == 0;
    seat.you = !seat.bot && object->OwnerClientId() == manager->LocalClientId();
  }
  return seats;
}

// A component whose object is on its way out (the network's object, destroyed the frame after
// the scene it served was left) no longer shows anything.
bool Leaving(const engine::Component* component) {
  // Walks from the component's entity up through its parents, as the pending destroy may be on an
  // ancestor. A null component gives false, so callers still need their own null check.
  for (const engine::Entity* e = component ? &component->Owner() : nullptr; e;
       e = e->GetTransform().Parent() ? &e->GetTransform().Parent()->Owner() : nullptr) {
    if (e->IsDestroyPending()) return true;
  }
  return false;
}

// Without a live hub neither the roster nor the match is touched.
void ReadMatch(OnlineStateLine& line, const OnlineSessionController* controller) {
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  if (!hub || Leaving(hub)) return;
  const std::array<SeatFacts, 4> seats = ReadSeats();
  OnlineStateMatch match{.phase = PhaseName(hub->Phase()),
                         .round = hub->CurrentRound(),
                         .scores = {},
                         .roundWinner = hub->RoundWinner(),
                         .matchWinner = hub->MatchWinner()};
  for (int id = 0; id < 4; ++id) {
    // Taken before the occupancy check, so the score of an empty slot is still reported while the
    // roster leaves that slot out.
    match.scores[static_cast<std::size_t>(id)] = hub->GetScore(id);
    if (!hub->IsSlotOccupied(id)) continue;
    const SeatFacts& facts = seats[static_cast<std::size_t>(id)];
    // Without a controller or a label the name falls back to the slot number counted from one:
    // slot 2 becomes "P3".
    const std::optional<std::string> label = controller ? controller->DisplayLabel(ParticipantId(id)) : std::nullopt;
    line.roster.push_back({.slot = id,
                           .name = label ? *label : "P" + std::to_string(id + 1),
                           .you = facts.you,
                           .host = facts.host,
                           .bot = facts.bot});
  }
  line.match = match;
}

}  // namespace

OnlineStateLine CollectStateLine(engine::World& world) {
  const engine::World::Scope scope(world);
  OnlineStateLine line;
  line.scene = world.Scenes().ActiveSceneName();
  engine::Scene& scene = world.GetScene();
  if (const auto* menu = scene.FindFirst<MainMenuController>()) line.menu = MenuScreenName(menu->Screen());
  const OnlineSessionController* controller = OnlineSessionController::Instance();
  // Clearing the pointer here also keeps ReadMatch from asking a departing controller for labels.
  if (Leaving(controller)) controller = nullptr;
  if (controller) {
    line.state = controller->StateName();
    line.code = controller->SessionCode();
    line.players = controller->SessionPlayerCount();
    line.status = controller->UserMessage();
    // A negative value leaves the countdown unset; 0 is still reported.
    if (const std::int32_t seconds = controller->Countdown().SecondsRemaining(); seconds >= 0) line.countdown = seconds;
  }
  const engine::UiInputInjector injector(world);
  if (const auto* room = scene.FindFirst<OnlineRoomHud>()) {
    if (const engine::Label* status = room->StatusLabel(); status && injector.IsShown(status->Owner())) {
      line.room = status->Text();
    }
  }
  ReadMatch(line, controller);
  for (engine::Entity* control : injector.ShownControls()) {
    if (control->Find<engine::Button>() && engine::UiInputInjector::IsInteractable(*control)) {
      line.buttons.push_back(engine::UiInputInjector::TextOf(*control));
    }
  }
  return line;
}

void StateLineProbe::Emit(engine::World& world) {
  std::string line = FormatOnlineStateLine(CollectStateLine(world));
  if (line == last_) return;
  last_ = std::move(line);
  std::fprintf(out_, "%s\n", last_.c_str());
  // Standard output is usually block-buffered when it goes to a pipe, so without the flush a
  // reading script could wait long for a line.
  std::fflush(out_);
}

}  // namespace game
