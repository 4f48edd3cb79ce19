/*
 * Checks where rects end up: anchors, pivots, offsets, the canvas scale, and the way between
 * screen points and local points. The tests change a UiRect and read CanvasBox, in canvas units,
 * or ScreenBox, in pixels, straight away without running a frame, so a layout has to be current
 * whenever it is read. Boxes are given by their bottom left corner and size, with y upwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui/UiTestScene.h"

namespace {

using engine::Vec2;

// The size is the anchors' span of the parent plus sizeDelta; the pivot then lands on the anchor
// point moved by anchoredPosition. For the top strip the width is 400 + 0, the height 0 + 60, and
// with the pivot on the top edge y is 50 + 200 - 60 = 190.
struct LayoutCase {
  const char* what;
  Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  engine::UiBox expected;  // in a 400 × 200 parent at (100, 50)
};

TEST(UiRectLayout, AnchorsPivotSizeAndPosition) {
  const LayoutCase cases[] = {
      {"centred point anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40}, {0, 0}, {250, 130, 100, 40}},
      {"moved by the anchored position", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40}, {10, -20},
       {260, 110, 100, 40}},
      {"bottom-left corner, pivot bottom-left", {0, 0}, {0, 0}, {0, 0}, {50, 30}, {5, 5}, {105, 55, 50, 30}},
      {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {50, 30}, {0, 0}, {450, 220, 50, 30}},
      {"stretched, no delta", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 400, 200}},
      {"stretched, inset 20 all round", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0}, {120, 70, 360, 160}},
      {"left half", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 200, 200}},
      {"horizontal stretch, fixed height at the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 60}, {0, 0},
       {100, 190, 400, 60}},
  };
  uitest::UiScene ui(1920, 1080);
  engine::UiRect& parent = ui.Rect("Parent", *ui.canvasObject, {0, 0}, {400, 200}, {0, 0});
  // With the pivot in the corner the anchored position is the parent's bottom left corner; a
  // centred pivot would put the box at (-100, -50).
  parent.SetPivot({0, 0});
  parent.SetAnchoredPosition({100, 50});
  engine::UiRect& child = ui.Rect("Child", parent.Owner(), {0, 0}, {1, 1});
  // One child serves the whole table, so a case has to set all four properties or it would inherit
  // the previous one's.
  for (const LayoutCase& c : cases) {
    child.SetAnchors(c.anchorMin, c.anchorMax);
    child.SetPivot(c.pivot);
    child.SetSizeDelta(c.sizeDelta);
    child.SetAnchoredPosition(c.anchoredPosition);
    const engine::UiBox box = child.CanvasBox();
    EXPECT_NEAR(box.x, c.expected.x, 1e-3f) << c.what;
    EXPECT_NEAR(box.y, c.expected.y, 1e-3f) << c.what;
    EXPECT_NEAR(box.width, c.expected.width, 1e-3f) << c.what;
    EXPECT_NEAR(box.height, c.expected.height, 1e-3f) << c.what;
  }
}

TEST(UiRectLayout, OffsetsKeepTheOtherCorner) {
  uitest::UiScene ui;
  engine::UiRect& rect = ui.Rect("R", *ui.canvasObject, {0, 0}, {100, 100});
  rect.SetAnchors({0, 0}, {1, 1});
  // An uneven pivot, because a centred one could hide a mix-up of the two sides when offsets
  // become size and position.
  rect.SetPivot({0.25f, 0.75f});
  rect.SetOffsetMin({10, 20});
  rect.SetOffsetMax({-30, -40});
  EXPECT_EQ(rect.OffsetMin(), Vec2(10, 20));
  EXPECT_EQ(rect.OffsetMax(), Vec2(-30, -40));
  rect.SetOffsetMin({0, 0});
  EXPECT_EQ(rect.OffsetMax(), Vec2(-30, -40)) << "setting one offset keeps the other";
  const engine::UiBox box = rect.CanvasBox();
  // The left and bottom offsets are now 0, so only the 30 on the right and the 40 at the top are
  // missing from the canvas.
  EXPECT_NEAR(box.width, 1920 - 30, 1e-3f);
  EXPECT_NEAR(box.height, 1080 - 40, 1e-3f);
  rect.Stretch();
  EXPECT_EQ(rect.CanvasBox(), (engine::UiBox{0, 0, 1920, 1080}));
}

TEST(UiRectLayout, NonFiniteValuesAreIgnored) {
  uitest::UiScene ui;
  engine::UiRect& rect = ui.Rect("R", *ui.canvasObject, {10, 10}, {100, 100});
  rect.SetAnchoredPosition({NAN, 0});
  // One bad component rejects the whole vector: the valid 5 is dropped as well and the size stays
  // 100 by 100.
  rect.SetSizeDelta({INFINITY, 5});
  rect.SetPivot({0, NAN});
  EXPECT_EQ(rect.AnchoredPosition(), Vec2(10, 10));
  EXPECT_EQ(rect.SizeDelta(), Vec2(100, 100));
  EXPECT_EQ(rect.Pivot(), Vec2(0.5f));
}

TEST(CanvasScale, GeometricMeanOfTheReferenceRatios) {
  struct Case {
    int w, h;
    // The square root of (w / 1920) * (h / 1080). For 2400x1080 that is the square root of 1.25 *
    // 1, about 1.118. An empty screen gives 0, and the box check is skipped for it.
    float scale;
  } cases[] = {{1920, 1080, 1.0f}, {1280, 720, 2.0f / 3.0f}, {2400, 1080, std::sqrt(1.25f)},
               {3840, 2160, 2.0f}, {0, 0, 0.0f}};
  for (const Case& c : cases) {
    uitest::UiScene ui(c.w, c.h);
    EXPECT_NEAR(ui.canvas->ScaleFactor(), c.scale, 1e-5f) << c.w << "x" << c.h;
    if (c.scale > 0) {
      const engine::UiBox box = ui.canvasObject->Find<engine::UiRect>()->CanvasBox();
      EXPECT_NEAR(box.width * c.scale, float(c.w), 1e-2f);
      EXPECT_NEAR(box.height * c.scale, float(c.h), 1e-2f);
    }
  }
}

TEST(CanvasScale, LayoutFollowsAResize) {
  uitest::UiScene ui(1920, 1080);
  engine::UiRect& corner = ui.Rect("Corner", *ui.canvasObject, {0, 0}, {100, 100}, {1, 1});
  corner.SetPivot({1, 1});
  EXPECT_EQ(corner.ScreenBox(), (engine::UiBox{1820, 980, 100, 100}));
  // No frame follows the resize, yet the next ScreenBox has to use the new scale of 2/3 and keep
  // the corner at the right edge.
  ui.world.Slot<engine::Screen>().SetSize(1280, 720);
  const engine::UiBox box = corner.ScreenBox();
  EXPECT_NEAR(box.x + box.width, 1280.0f, 1e-3f);
  EXPECT_NEAR(box.height, 100.0f * 2.0f / 3.0f, 1e-3f);
}

TEST(UiRectPoints, ScreenPointToLocalAndCorners) {
  uitest::UiScene ui(1280, 720);  // scale 2/3
  engine::UiRect& rect = ui.Rect("R", *ui.canvasObject, {0, 0}, {300, 150});
  Vec2 local;
  ASSERT_TRUE(rect.ScreenPointToLocal({640, 360}, nullptr, local));
  EXPECT_NEAR(local.x, 0.0f, 1e-3f);
  EXPECT_NEAR(local.y, 0.0f, 1e-3f);
  // Pixels divided by 2/3 give canvas units, so 100 right and 50 down become 150 and -75, measured
  // from the rect's centre.
  ASSERT_TRUE(rect.ScreenPointToLocal({640 + 100, 360 - 50}, nullptr, local));
  EXPECT_NEAR(local.x, 150.0f, 1e-3f);
  EXPECT_NEAR(local.y, -75.0f, 1e-3f);
  // 300 units are 200 pixels wide here, so the right edge is 100 pixels from the centre, between
  // the two probes.
  EXPECT_TRUE(rect.ContainsScreenPoint({640 + 99, 360}));
  EXPECT_FALSE(rect.ContainsScreenPoint({640 + 101, 360}));
  EXPECT_FALSE(rect.ScreenPointToLocal({NAN, 0}, nullptr, local));
  const auto corners = rect.WorldCorners();
  // Corner 0 is the bottom left and corner 2 the top right; on this screen canvas they come out in
  // pixels.
  EXPECT_NEAR(corners[0].x, 540.0f, 1e-3f);
  EXPECT_NEAR(corners[0].y, 310.0f, 1e-3f);
  EXPECT_NEAR(corners[2].x, 740.0f, 1e-3f);
  EXPECT_NEAR(corners[2].y, 410.0f, 1e-3f);
}

TEST(UiRectPoints, ReparentingMovesTheLayout) {
  uitest::UiScene ui;
  engine::UiRect& a = ui.Rect("A", *ui.canvasObject, {-500, 0}, {200, 200});
  engine::UiRect& b = ui.Rect("B", *ui.canvasObject, {500, 0}, {200, 200});
  engine::UiRect& child = ui.Rect("Child", a.Owner(), {0, 0}, {10, 10});
  EXPECT_NEAR(child.CanvasBox().Center().x, 460.0f, 1e-3f);
  // Passing false keeps the anchored position of (0, 0), not the place on screen, so the child
  // jumps from the centre of A at 960 - 500 = 460 to that of B at 1460.
  child.GetTransform().SetParent(&b.GetTransform(), false);
  EXPECT_NEAR(child.CanvasBox().Center().x, 1460.0f, 1e-3f);
}

TEST(UiRectLayout, FieldsSetBeforeTheComponentIsAttachedCount) {
  uitest::UiScene ui;
  engine::Entity& e = ui.GetScene().CreateEntity("Built", &ui.canvasObject->GetTransform());
  e.AddWith<engine::UiRect>([](engine::UiRect& r) {
    r.SetAnchors({0, 0}, {0, 0});
    r.SetPivot({0, 0});
    r.SetSizeDelta({40, 20});
    r.SetAnchoredPosition({10, 10});
  });
  // Label and Image join an entity that already has a rect; they have to use it as it is and not
  // reset its values.
  e.AddWith<engine::Label>([](engine::Label& l) { l.SetText("X"); });
  e.AddWith<engine::Image>([](engine::Image& i) { i.SetColor({1, 0, 0, 1}); });
  EXPECT_EQ(e.Find<engine::UiRect>()->CanvasBox(), (engine::UiBox{10, 10, 40, 20}));
  // A later change must still move the box, so the values set early are not frozen.
  e.Find<engine::UiRect>()->SetAnchoredPosition({20, 10});
  EXPECT_EQ(e.Find<engine::UiRect>()->CanvasBox(), (engine::UiBox{20, 10, 40, 20}));
}

}  // namespace
