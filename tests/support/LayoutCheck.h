#pragma once
// Layout checks for any screen, in tests: everything a player can press lies inside the
// device's safe area, and no text needs more room than its rectangle gives it (a taller block,
// a wider line, or a word wrapping had to break). Both look only at what is shown under the
// object at `rootPath` (a UiDriver path), on the world's screen as it is now. A failure lists
// every offender with its path and boxes.
//
//   EXPECT_TRUE(testsupport::ControlsInsideSafeArea(driver, "Canvas"));
//   EXPECT_TRUE(testsupport::LabelsFitTheirRects(driver, "Canvas/LoadoutPicker"));
#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/UiDriver.h"

namespace testsupport {

// Every shown control (button, slider, toggle, text field) under the root, within half a pixel.
testing::AssertionResult ControlsInsideSafeArea(const UiDriver& driver, std::string_view rootPath);
// Every shown label with text under the root, laid out at its canvas's pixel density.
testing::AssertionResult LabelsFitTheirRects(const UiDriver& driver, std::string_view rootPath);

}  // namespace testsupport
