/*
 * Filters and upper-cases the input in one pass.
 */
#include "game/online/RoomCodeNormalizer.h"

namespace game::RoomCodeNormalizer {

bool TryNormalize(std::string_view input, std::string& normalized) {
  // Emptied first, so after a false result the output is empty and holds no earlier code.
  normalized.clear();
  for (char c : input) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
    normalized.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  return !normalized.empty();
}

}  // namespace game::RoomCodeNormalizer
