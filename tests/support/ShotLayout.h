#pragma once
// What the screenshot tests share: the window size of a shot and the safe area it emulates (a
// notch on the left, or any inset rectangle), its name in test output and file names
// ("1280x720", "main-menu-1280x720"), and the two box tests their layout checks use: inside
// within half a pixel, and a strict overlap (boxes that only touch do not overlap).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "engine/core/Screen.h"
#include "engine/ui/UiRect.h"

namespace testsupport {

struct Shot {
  int width, height;
  // Left inset in pixels, the full height of the window.
  float notch = 0.0f;
  // A safe area of any shape instead (width 0: none), in window pixels from the bottom-left.
  engine::ScreenRect safe{};
};

// Whether the shot emulates a safe area smaller than the window.
inline bool EmulatesSafeArea(const Shot& shot) { return shot.safe.width > 0.0f || shot.notch > 0.0f; }

// The safe area the shot emulates; the whole window when it emulates none.
inline engine::ScreenRect SafeArea(const Shot& shot) {
  if (shot.safe.width > 0.0f) return shot.safe;
  return {shot.notch, 0.0f, float(shot.width) - shot.notch, float(shot.height)};
}

inline engine::UiBox SafeBox(const Shot& shot) {
  const engine::ScreenRect area = SafeArea(shot);
  return {area.x, area.y, area.width, area.height};
}

// "1280x720".
inline std::string SizeName(const Shot& shot) { return std::to_string(shot.width) + "x" + std::to_string(shot.height); }

// A screen's picture at the shot's size, as its file is named without the extension:
// "main-menu-1280x720".
inline std::string ShotStem(std::string_view screen, const Shot& shot) {
  return std::string(screen) + "-" + SizeName(shot);
}

inline void PrintTo(const Shot& shot, std::ostream* out) {
  *out << SizeName(shot);
  if (shot.safe.width > 0.0f) {
    *out << " with insets";
  } else if (shot.notch > 0.0f) {
    *out << " with a notch";
  }
}

inline std::string ShotName(const testing::TestParamInfo<Shot>& info) { return SizeName(info.param); }

inline bool Inside(const engine::UiBox& inner, const engine::UiBox& outer) {
  constexpr float e = 0.5f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

inline bool Inside(const engine::UiBox& inner, const engine::ScreenRect& outer) {
  return Inside(inner, engine::UiBox{outer.x, outer.y, outer.width, outer.height});
}

inline bool Overlap(const engine::UiBox& a, const engine::UiBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace testsupport
