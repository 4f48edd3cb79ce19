/*
 * Converts themes to names and back through one table, so both directions agree.
 */
#include "game/arena/VoidTheme.h"

#include <array>

namespace game {
namespace {
// The position is the enum value, so a new theme needs its name at the matching index.
constexpr std::array<const char*, 5> kNames{"Orvelle", "Lava", "Poison", "Vacuum", "Storm"};
}  // namespace

const char* ToString(VoidTheme theme) {
  const auto index = static_cast<std::int32_t>(theme);
  return index >= 0 && index < static_cast<std::int32_t>(kNames.size()) ? kNames[index] : kNames[0];
}

std::optional<VoidTheme> TryParseVoidTheme(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) return static_cast<VoidTheme>(i);
  }
  return std::nullopt;
}

}  // namespace game
