/*
 * Draws random room codes and checks their form; it knows no sessions, so the caller must look for
 * duplicates.
 */
#include "services/server/JoinCode.h"

#include <cstdint>

#include "services/common/SecureRandom.h"

namespace services::JoinCode {

std::string Generate() {
  std::string code(Length, 'A');
  for (char& c : code) {
    // Rejection sampling keeps every character equally likely.
    std::uint8_t byte = 0;
    // The alphabet has 31 characters and 256 % 31 is 8, so bytes 248 to 255 are drawn again. A
    // byte of 33 gives index 2, 'C'.
    do {
      SecureRandomBytes(&byte, 1);
    } while (byte >= 256 - 256 % Alphabet.size());
    c = Alphabet[byte % Alphabet.size()];
  }
  return code;
}

bool IsWellFormed(std::string_view code) {
  if (code.size() != Length) return false;
  for (char c : code) {
    if (Alphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace services::JoinCode
