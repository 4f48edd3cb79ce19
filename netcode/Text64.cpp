/*
 * Fills the fixed buffer of a Text64, checking length and encoding before the first write so that
 * a refusal leaves the old text intact.
 */
#include "netcode/Text64.h"

#include <cstring>
#include <span>

#include "netcode/WireReader.h"

namespace netcode {

Text64 Text64::From(std::string_view text) {
  Text64 t;
  t.TryAssign(text);
  return t;
}

bool Text64::TryAssign(std::string_view text) {
  if (text.size() > Capacity) return false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!WireReader::IsValidUtf8(std::span<const std::uint8_t>(p, text.size()))) return false;
  // Clears what a longer earlier text left behind.
  bytes_.fill('\0');
  if (!text.empty()) std::memcpy(bytes_.data(), text.data(), text.size());
  size_ = static_cast<std::uint8_t>(text.size());
  return true;
}

}  // namespace netcode
