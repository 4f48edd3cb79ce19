#pragma once
// The services player id as the debug overlay shows it: never whole.
#include <string>
#include <string_view>

namespace game {

class OnlineIdentityDisplay {
 public:
  // "----" for an empty id; the first four characters and "…" when it is longer than four;
  // else its first character and "…". Characters are whole UTF-8 sequences.
  static std::string RedactPlayerId(std::string_view playerId);
};

}  // namespace game
