#pragma once
// One line of JSON per online session state change, for scripts and tests driving a copy of
// the game: {"scene","state","code","players","status"}. It carries only what the player can
// see (no ticket, token or player id); a missing code or count is null.
#include <cstdint>
#include <optional>
#include <string>

namespace game {

struct OnlineStateLine {
  std::string scene;
  std::string state;
  std::optional<std::string> code;
  std::optional<std::int32_t> players;
  std::string status;
};

// The line without its newline; text that is not valid UTF-8 is replaced, never thrown on.
std::string FormatOnlineStateLine(const OnlineStateLine& line);

}  // namespace game
