/*
 * Shortens an id by counting its UTF-8 characters first and then cutting at a character boundary,
 * so a multi-byte character is not split.
 */
#include "game/ui/OnlineIdentityDisplay.h"

#include <cstddef>

namespace game {
namespace {

// Byte length of the first `count` characters (a stray continuation byte counts as one).
std::size_t PrefixBytes(std::string_view text, std::size_t count, std::size_t& characters) {
  std::size_t i = 0;
  characters = 0;
  while (i < text.size() && characters < count) {
    // Taking one byte before skipping continuation bytes guarantees progress on malformed text.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) ++i;
    ++characters;
  }
  return i;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t characters = 0;
  // A text has at most as many characters as bytes, so this limit lets the scan reach the end.
  PrefixBytes(text, text.size(), characters);
  return characters;
}

}  // namespace

std::string OnlineIdentityDisplay::RedactPlayerId(std::string_view playerId) {
  if (playerId.empty()) return "----";
  std::size_t taken = 0;
  const std::size_t keep = CharacterCount(playerId) > 4 ? 4 : 1;
  // "ABCDE" becomes "ABCD…" and "ABCD" becomes "A…"; the escaped bytes are the UTF-8 ellipsis.
  return std::string(playerId.substr(0, PrefixBytes(playerId, keep, taken))) + "\xE2\x80\xA6";
}

}  // namespace game
