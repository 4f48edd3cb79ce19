// The shared layout checks find what they are for: a control reaching into the inset, a text
// too tall, too wide or with a word too long for its rectangle.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/ui/ProductionUi.h"
#include "KitTestWorld.h"
#include "tests/support/LayoutCheck.h"

namespace {

using game::ProductionUi;

TEST(LayoutCheck, FindsAControlInTheInsetAndPassesOnceItMovesIn) {
  uikit::KitScreen w(2400, 1080);
  w.GetScreen().SetEmulatedSafeArea({100.0f, 0.0f, 2300.0f, 1080.0f});
  w.Frame();
  engine::Button& button = ProductionUi::Button(w.SafeArea(), "Edge", "EDGE", {}, {200.0f, 80.0f});
  engine::UiRect& rect = *button.Owner().Find<engine::UiRect>();
  ProductionUi::Place(rect, {0.0f, 0.5f}, {60.0f, 0.0f}, {200.0f, 80.0f});  // reaches left past the area
  w.Frame();
  const testing::AssertionResult outside = testsupport::ControlsInsideSafeArea(w.driver, "Canvas");
  EXPECT_FALSE(outside);
  EXPECT_NE(std::string(outside.message()).find("Canvas/SafeArea/Edge"), std::string::npos) << outside.message();
  rect.SetAnchoredPosition({120.0f, 0.0f});
  w.Frame();
  EXPECT_TRUE(testsupport::ControlsInsideSafeArea(w.driver, "Canvas"));
}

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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uikit::KitScreen w;
    ProductionUi::Label(w.SafeArea(), "Text", c.text, {}, c.size, 28.0f);
    w.Frame();
    EXPECT_EQ(bool(testsupport::LabelsFitTheirRects(w.driver, "Canvas")), c.fits);
  }
}

}  // namespace
