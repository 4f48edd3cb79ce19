#pragma once
// Keys and mouse buttons by their physical position on a US keyboard (W is the key left of E
// whatever the layout prints on it), so movement keys sit in the same place everywhere.
#include <cstddef>
#include <cstdint>

namespace engine {

enum class Key : std::uint8_t {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Escape, Space, Enter, Tab, Backspace, Delete,
  LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

enum class MouseButton : std::uint8_t { Left = 0, Right, Middle, Count };

inline constexpr std::size_t KeyCount = static_cast<std::size_t>(Key::Count);
inline constexpr std::size_t MouseButtonCount = static_cast<std::size_t>(MouseButton::Count);

}  // namespace engine
