// The shared layout checks find what they are for: a control reaching into the inset, a text
// too tall, too wide or with a word too long for its rectangle; and the screenshot tests' box
// rules hold to the half pixel.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/ui/ProductionUi.h"
#include "KitTestWorld.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ShotLayout.h"

namespace {

using game::ProductionUi;

TEST(LayoutCheck, FindsAControlInTheInsetAndPassesOnceItMovesIn) {
  uikit::KitScreen w(2400, 1080);
  // The rectangle is x, y, width, height: it runs from 100 to 2400 and leaves an inset on the left
  // only.
  w.GetScreen().SetEmulatedSafeArea({100.0f, 0.0f, 2300.0f, 1080.0f});
  w.Frame();
  engine::Button& button = ProductionUi::Button(w.SafeArea(), "Edge", "EDGE", {}, {200.0f, 80.0f});
  engine::UiRect& rect = *button.Owner().Find<engine::UiRect>();
  // The position places the button's centre, measured from the area's left edge: 60 - 100 puts its
  // left side at -40, in the inset. Moving the centre to 120 below brings that side to 20, inside
  // the area.
  ProductionUi::Place(rect, {0.0f, 0.5f}, {60.0f, 0.0f}, {200.0f, 80.0f});  // reaches left past the area
  w.Frame();
  const testing::AssertionResult outside = testsupport::ControlsInsideSafeArea(w.driver, "Canvas");
  EXPECT_FALSE(outside);
  EXPECT_NE(std::string(outside.message()).find("Canvas/SafeArea/Edge"), std::string::npos) << outside.message();
  rect.SetAnchoredPosition({120.0f, 0.0f});
  w.Frame();
  EXPECT_TRUE(testsupport::ControlsInsideSafeArea(w.driver, "Canvas"));
}

// Each failing case breaks in its own way: too many explicit lines, lines that appear only after
// wrapping, and a single word of 25 letters that has height to spare but cannot be split to fit a
// width of 120.
TEST(LayoutCheck, FindsTextsThatNeedMoreRoomThanTheirRectangle) {
  struct Case {
    const char* name;
    const char* text;
    engine::Vec2 size;
    bool fits;
  } cases[] = {
      {"Fits", "PLAY", {300.0f, 60.0f}, true},
      {"TwoLinesFit", "QUICK PLAY\nFind players", {500.0f, 90.0f}, true},
      {"TooTall", "ONE\nTWO\nTHREE", {300.0f, 60.0f}, false},
      {"WrapsPastTheBottom", "many short words that wrap onto more lines than fit", {200.0f, 40.0f}, false},
      {"WordTooLong", "UNBREAKABLEWORDTHATISLONG", {120.0f, 200.0f}, false},
  };
  // Each case gets a fresh screen because the check covers everything under Canvas; a text left
  // over from a failing case would fail the next one too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uikit::KitScreen w;
    ProductionUi::Label(w.SafeArea(), "Text", c.text, {}, c.size, 28.0f);
    w.Frame();
    EXPECT_EQ(bool(testsupport::LabelsFitTheirRects(w.driver, "Canvas")), c.fits);
  }
}

// The area spans x 100 to 1170 and y 0 to 540, with y growing upwards. So a box at y 470 with
// height 80 ends at 550, past the top, and one at x 900 with width 271 ends at 1171, one pixel too
// far. On the left, 99.5 is within the tolerance and 99.4 is not.
TEST(ShotLayout, BoxesAreInsideWithinHalfAPixelAndOverlapOnlyWhenTheyShareArea) {
  const engine::UiBox area{100.0f, 0.0f, 1070.0f, 540.0f};
  struct Case {
    const char* name;
    engine::UiBox box;
    bool inside;
  } cases[] = {
      {"Within", {200.0f, 100.0f, 300.0f, 80.0f}, true},
      {"OnTheEdges", {100.0f, 0.0f, 1070.0f, 540.0f}, true},
      {"HalfAPixelLeft", {99.5f, 100.0f, 300.0f, 80.0f}, true},
      {"MoreThanHalfAPixelLeft", {99.4f, 100.0f, 300.0f, 80.0f}, false},
      {"PastTheTop", {200.0f, 470.0f, 300.0f, 80.0f}, false},
      {"PastTheRight", {900.0f, 100.0f, 271.0f, 80.0f}, false},
      {"BelowTheBottom", {200.0f, -1.0f, 300.0f, 80.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testsupport::Inside(c.box, area), c.inside);
    // Inside takes the area as a UiBox or as a ScreenRect, and both forms must give the same
    // answer.
    EXPECT_EQ(testsupport::Inside(c.box, engine::ScreenRect{area.x, area.y, area.width, area.height}), c.inside);
  }

  const engine::UiBox a{0.0f, 0.0f, 100.0f, 50.0f};
  // Touching edges share no area: the first box ends at x 100, where its neighbour begins. The
  // corner case shares just one pixel each way, 99 to 100 and 49 to 50.
  EXPECT_FALSE(testsupport::Overlap(a, {100.0f, 0.0f, 100.0f, 50.0f})) << "side by side";
  EXPECT_FALSE(testsupport::Overlap(a, {0.0f, 50.0f, 100.0f, 50.0f})) << "one above the other";
  EXPECT_TRUE(testsupport::Overlap(a, {99.0f, 49.0f, 10.0f, 10.0f})) << "a corner shared";
  EXPECT_TRUE(testsupport::Overlap(a, {10.0f, 10.0f, 5.0f, 5.0f})) << "one inside the other";
}

TEST(ShotLayout, AShotsSafeAreaIsItsRectangleElseItsNotchElseTheWindow) {
  using testsupport::SafeArea;
  using testsupport::Shot;
  // With neither a notch nor a rectangle given, the safe area is the whole window and nothing is
  // emulated.
  EXPECT_EQ(SafeArea(Shot{1280, 720}), (engine::ScreenRect{0.0f, 0.0f, 1280.0f, 720.0f}));
  EXPECT_FALSE(testsupport::EmulatesSafeArea(Shot{1280, 720}));
  // The notch is taken off the left: x starts at 40 and the width shrinks to 1170 - 40 = 1130.
  EXPECT_EQ(SafeArea(Shot{1170, 540, 40.0f}), (engine::ScreenRect{40.0f, 0.0f, 1130.0f, 540.0f}));
  // Both are set here to show that the rectangle wins and the notch of 40 is ignored, not added to
  // it.
  const Shot phone{.width = 1170, .height = 540, .notch = 40.0f, .safe = {60.0f, 16.0f, 1080.0f, 524.0f}};
  EXPECT_EQ(SafeArea(phone), (engine::ScreenRect{60.0f, 16.0f, 1080.0f, 524.0f}));
  EXPECT_TRUE(testsupport::EmulatesSafeArea(phone));
  // The stem carries the name and the window size but not the notch, so shots that differ only in
  // their notch get the same stem.
  EXPECT_EQ(testsupport::ShotStem("main-menu", Shot{2400, 1080, 100.0f}), "main-menu-2400x1080");
}

}  // namespace
