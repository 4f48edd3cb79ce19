#pragma once
// One line of JSON per change of what a copy of the game shows, for scripts and tests driving
// it (`--online`, `--control`). It carries only what the player can see (never a ticket, token
// or player id). The keys, always all present and in this order:
//   "scene"    the active scene's name
//   "menu"     the main menu's screen: "Home", "Play" or "PrivateRoom"; null outside the menu
//   "state"    the online session controller's state name ("CreatingRoom", "InRoom" ...); null
//              when the scene has no controller
//   "code"     the session's join code, or null
//   "players"  the session's player count, or null
//   "status"   the controller's message to the player ("HOST DISCONNECTED" ...), "" when none
//   "countdown" the quick-play countdown's whole seconds left, or null when none runs
//   "room"     the room screen's status text while shown, else ""
//   "roster"   the match hub's occupied seats, by slot: [{"slot":0,"name":"P1","you":true,
//              "host":true,"bot":false}], [] without a hub
//   "match"    null without a hub, else {"phase":"Waiting|Playing|RoundOver|UpgradeSelection|
//              Resetting|MatchOver","round":1,"scores":[0,0,0,0],"round_winner":-1,
//              "match_winner":-1} (winners are slots, -1 for none)
//   "buttons"  the texts of the buttons shown and usable, in scene order
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct OnlineStateSeat {
  std::int32_t slot = 0;
  std::string name;
  bool you = false;
  bool host = false;
  bool bot = false;
};

struct OnlineStateMatch {
  std::string phase;
  std::int32_t round = 0;
  std::array<std::int32_t, 4> scores{};
  std::int32_t roundWinner = -1;
  std::int32_t matchWinner = -1;
};

struct OnlineStateLine {
  std::string scene;
  std::optional<std::string> menu;
  std::optional<std::string> state;
  std::optional<std::string> code;
  std::optional<std::int32_t> players;
  std::string status;
  std::optional<std::int32_t> countdown;
  std::string room;
  std::vector<OnlineStateSeat> roster;
  std::optional<OnlineStateMatch> match;
  std::vector<std::string> buttons;
};

// The line without its newline; text that is not valid UTF-8 is replaced, never thrown on.
std::string FormatOnlineStateLine(const OnlineStateLine& line);

}  // namespace game
