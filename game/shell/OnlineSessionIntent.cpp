/*
 * Stores the player's online choice in one record per world, which the setters fill and later
 * readers query field by field. Recording a choice also pushes a mode into MatchModeSelection, so
 * the record and the pending match settings change together. The relay and LAN queries are worked
 * out from the stored action alone, and consuming or clearing the record turns both false.
 */
#include "game/shell/OnlineSessionIntent.h"

#include "engine/core/World.h"
#include "game/arena/ArenaSelection.h"
#include "game/contracts/MatchModeSelection.h"

namespace game {
namespace {

struct IntentState {
  OnlineSessionAction action = OnlineSessionAction::None;
  std::string joinCode;
  std::int32_t mapForDisplay = 0;
  bool returnToOnlineMenu = false;
};

IntentState& State() { return engine::PerWorld<IntentState>::Get(); }

}  // namespace

OnlineSessionAction OnlineSessionIntent::Action() { return State().action; }
const std::string& OnlineSessionIntent::JoinCode() { return State().joinCode; }
std::int32_t OnlineSessionIntent::MapForDisplay() { return State().mapForDisplay; }
bool OnlineSessionIntent::ReturnToOnlineMenu() { return State().returnToOnlineMenu; }
void OnlineSessionIntent::SetReturnToOnlineMenu(bool value) { State().returnToOnlineMenu = value; }

void OnlineSessionIntent::SetCreate(GameMode mode) {
  IntentState& state = State();
  // The arena is read here, not selected, so it has to be pending before this call. The stored
  // copy keeps its value if another arena is selected later.
  state.mapForDisplay = ArenaSelection::Pending();
  MatchModeSelection::Select(mode);
  state.action = OnlineSessionAction::CreatePrivateRoom;
  state.joinCode.clear();
}

void OnlineSessionIntent::SetJoin(std::string_view normalizedCode) {
  IntentState& state = State();
  ArenaSelection::Select(0);
  MatchModeSelection::Select(GameMode::OrvelleSurvival);
  state.action = OnlineSessionAction::JoinPrivateRoom;
  // Copies the characters, so the caller's view only has to stay valid during this call.
  state.joinCode.assign(normalizedCode);
}

void OnlineSessionIntent::SetQuickPlay() {
  IntentState& state = State();
  ArenaSelection::Select(0);
  MatchModeSelection::Select(GameMode::OrvelleSurvival);
  state.action = OnlineSessionAction::QuickPlay;
  state.joinCode.clear();
}

void OnlineSessionIntent::SetLanDeveloper() {
  IntentState& state = State();
  ArenaSelection::Select(0);
  MatchModeSelection::Select(GameMode::OrvelleSurvival);
  state.action = OnlineSessionAction::LanDeveloper;
  state.joinCode.clear();
  // The other setters that record an action leave this flag as it was; only the LAN start drops
  // it.
  state.returnToOnlineMenu = false;
}

void OnlineSessionIntent::Clear() {
  IntentState& state = State();
  MatchModeSelection::Select(GameMode::OrvelleSurvival);
  state.action = OnlineSessionAction::None;
  state.joinCode.clear();
  state.returnToOnlineMenu = false;
}

// Leaves the pending mode alone. Calling Clear at this point would put it back to OrvelleSurvival
// and lose the mode given to SetCreate.
void OnlineSessionIntent::ConsumeRelayIntent() {
  IntentState& state = State();
  state.action = OnlineSessionAction::None;
  state.joinCode.clear();
}

bool OnlineSessionIntent::IsRelayIntent() {
  const OnlineSessionAction action = State().action;
  // LanDeveloper is left out, so a LAN start has to be tested for with its own query.
  return action == OnlineSessionAction::CreatePrivateRoom || action == OnlineSessionAction::JoinPrivateRoom ||
         action == OnlineSessionAction::QuickPlay;
}

bool OnlineSessionIntent::IsLanDeveloperIntent() { return State().action == OnlineSessionAction::LanDeveloper; }

}  // namespace game
