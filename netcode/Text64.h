#pragma once
// A text of at most 64 bytes of UTF-8, the fixed-capacity text that replicated variables and calls
// carry. Assigning a longer (or invalid) text is refused and leaves the value as it was: a text
// is never cut, so an upgrade id either arrives whole or not at all.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace netcode {

class Text64 {
 public:
  static constexpr std::size_t Capacity = 64;

  Text64() = default;
  // Empty when `text` does not fit (use TryAssign to learn whether it did).
  static Text64 From(std::string_view text);

  // False, value unchanged, for more than 64 bytes or invalid UTF-8.
  bool TryAssign(std::string_view text);
  std::string_view View() const { return {bytes_.data(), size_}; }
  std::string ToString() const { return std::string(View()); }
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  bool operator==(const Text64& other) const { return View() == other.View(); }
  bool operator!=(const Text64& other) const { return !(*this == other); }

 private:
  std::array<char, Capacity> bytes_{};
  std::uint8_t size_ = 0;
};

}  // namespace netcode
