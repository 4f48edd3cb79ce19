#pragma once
// What the screenshot tests share: the window size of a shot (with an optional notch on the
// left, the emulated safe area's inset), its name in test output and file names
// ("1280x720"), and the two box tests their layout checks use, within half a pixel.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/ui/UiRect.h"

namespace testsupport {

struct Shot {
  int width, height;
  float notch;
};

inline void PrintTo(const Shot& shot, std::ostream* out) {
  *out << shot.width << "x" << shot.height << (shot.notch > 0 ? " with a notch" : "");
}

inline std::string ShotName(const testing::TestParamInfo<Shot>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

inline bool Inside(const engine::UiBox& inner, const engine::UiBox& outer) {
  constexpr float e = 0.5f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

inline bool Overlap(const engine::UiBox& a, const engine::UiBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace testsupport
