#pragma once
// The kinds of Void an arena can have. The value travels in menus and presentation only.
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

enum class VoidTheme : std::int32_t { Orvelle = 0, Lava = 1, Poison = 2, Vacuum = 3, Storm = 4 };

// "Orvelle", "Lava", "Poison", "Vacuum" or "Storm"; "Orvelle" for values outside the enum.
const char* ToString(VoidTheme theme);
// The theme of that exact name; none for anything else.
std::optional<VoidTheme> TryParseVoidTheme(std::string_view name);

}  // namespace game
