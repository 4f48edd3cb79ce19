#pragma once
// Room codes: six characters from an alphabet without look-alikes (no 0/O, 1/I/L), so a code
// read aloud or off a screen is typed right.
#include <string>
#include <string_view>

namespace services::JoinCode {

inline constexpr std::string_view Alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t Length = 6;

std::string Generate();
// Exactly six characters of the alphabet (upper case). Checked before any lookup.
bool IsWellFormed(std::string_view code);

}  // namespace services::JoinCode
