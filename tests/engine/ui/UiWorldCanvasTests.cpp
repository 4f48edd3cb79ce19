/*
 * Tests canvases that stand in the world, then group state, the glyph atlas limit and control
 * tints on a screen canvas. For the world canvas a known world point is projected to the screen by
 * the camera, handed to the driver as a pointer position, and must find its way back through the
 * same camera to the right widget and local point. Draw results are read from the list that
 * UiSystem builds.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestScene.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// A panel standing in the scene 10 m in front of the camera, 2 m wide (200 units at 0.01).
struct WorldCanvasScene : uitest::UiScene {
  engine::Camera* camera = nullptr;
  engine::Entity* board = nullptr;
  // The base class has already made the screen canvas, so these scenes hold both kinds. The camera
  // keeps its default pose, and the board is placed on the line it looks along.
  WorldCanvasScene() {
    auto& eye = GetScene().CreateEntity("Camera");
    camera = &eye.Add<engine::Camera>();
    board = &GetScene().CreateEntity("Board");
    board->GetTransform().SetPosition({0, 0, 10});
    board->GetTransform().SetLocalScale(Vec3(0.01f));
    auto& canvas = board->Add<engine::Canvas>();
    canvas.SetMode(engine::CanvasMode::WorldSpace);
    board->Add<engine::UiRaycaster>();
    // No rectangle is added here; Find relies on one having come with the canvas. At scale 0.01
    // its 200 by 100 units make 2 by 1 metres.
    board->Find<engine::UiRect>()->SetSizeDelta({200, 100});
  }
};

TEST(WorldCanvas, PointersReachItThroughTheCameraAndDrawsGoToTheWorldPass) {
  WorldCanvasScene ui;
  // Position 50 puts the centre at x = 0.5 m, and 60 units make 0.6 m, so the button spans x 0.2
  // to 0.8 and y -0.3 to 0.3. The vertex checks below use these edges.
  engine::Button& button = ui.ButtonAt("Press", *ui.board, {50, 0}, {60, 60});
  int clicks = 0;
  button.Clicked.Subscribe([&] { ++clicks; });
  const Vec3 centre = ui.camera->WorldToScreenPoint({0.5f, 0, 10});
  EXPECT_EQ(ui.driver.WhatIsAt(Vec2(centre.x, centre.y)), "Board/Press");
  EXPECT_TRUE(ui.driver.Click("Board/Press"));
  EXPECT_EQ(clicks, 1);
  // A point off to the left of the button is on the board but on nothing that takes pointers.
  const Vec3 left = ui.camera->WorldToScreenPoint({-0.5f, 0, 10});
  EXPECT_EQ(ui.driver.WhatIsAt(Vec2(left.x, left.y)), "nothing");

  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // The screen canvas is there but holds no widgets, so the button's quad must be the only thing
  // drawn.
  EXPECT_TRUE(list.screenBatches.empty());
  ASSERT_EQ(list.worldBatches.size(), 1u);
  ASSERT_EQ(list.vertices.size(), 4u);
  EXPECT_NEAR(list.vertices[0].x, 0.2f, 1e-4f) << "world metres";
  EXPECT_NEAR(list.vertices[2].y, 0.3f, 1e-4f);
  EXPECT_NEAR(list.vertices[0].z, 10.0f, 1e-4f);
  // The local point of a press on it comes through the camera.
  Vec2 local;
  ASSERT_TRUE(button.Owner().Find<engine::UiRect>()->ScreenPointToLocal(Vec2(centre.x, centre.y), ui.camera, local));
  EXPECT_NEAR(local.x, 0.0f, 0.5f);
  EXPECT_NEAR(local.y, 0.0f, 0.5f);
}

TEST(WorldCanvas, APressCarriesTheCameraItCameThrough) {
  struct Probe : engine::Component, engine::PointerHandler {
    engine::Ref<engine::Camera> camera;
    // Starts at a value that differs from the expected 25, so a press that does not arrive cannot
    // pass.
    Vec2 local{-1.0f};
    void OnPointerPressed(const engine::PointerEvent& e) override {
      camera = e.pressCamera;
      Owner().Find<engine::UiRect>()->ScreenPointToLocal(e.position, e.pressCamera.Get(), local);
    }
  };
  WorldCanvasScene ui;
  engine::Image& pad = ui.Panel("Pad", *ui.board, {0, 0}, {100, 100});
  auto& probe = pad.Owner().Add<Probe>();
  // 0.25 m from the board's centre at 0.01 m per unit is 25 local units on both axes.
  const Vec3 p = ui.camera->WorldToScreenPoint({0.25f, 0.25f, 10});
  ui.driver.TouchDown(0, Vec2(p.x, p.y));
  ui.driver.RunFrames(1);
  EXPECT_EQ(probe.camera.Get(), ui.camera);
  EXPECT_NEAR(probe.local.x, 25.0f, 0.5f);
  EXPECT_NEAR(probe.local.y, 25.0f, 0.5f);
}

TEST(WorldCanvas, AScreenCanvasIsAlwaysAboveIt) {
  WorldCanvasScene ui;
  ui.ButtonAt("Press", *ui.board, {0, 0}, {200, 100});
  ui.ButtonAt("Cover", *ui.canvasObject, {0, 0}, {400, 400});
  // The high order is meant to lose: sorting cannot lift a world canvas over a screen canvas. Both
  // buttons cover the middle of the screen.
  ui.board->Find<engine::Canvas>()->SetSortingOrder(1000);
  EXPECT_EQ(ui.driver.WhatIsAt({960, 540}), "Canvas/Cover");
}

TEST(UiGroups, NestedGroupsCombine) {
  uitest::UiScene ui;
  engine::Image& outer = ui.Panel("Outer", *ui.canvasObject, {0, 0}, {800, 800});
  engine::Image& inner = ui.Panel("Inner", outer.Owner(), {0, 0}, {400, 400});
  engine::Image& leaf = ui.Panel("Leaf", inner.Owner(), {0, 0}, {100, 100});
  auto& outerGroup = outer.Owner().Add<engine::UiGroup>();
  auto& innerGroup = inner.Owner().Add<engine::UiGroup>();
  outerGroup.SetAlpha(0.5f);
  innerGroup.SetAlpha(0.5f);
  innerGroup.SetInteractable(true);
  outerGroup.SetInteractable(false);
  const engine::UiGroupState state = engine::UiGroup::StateOf(leaf.Owner());
  // Alphas multiply along the ancestors: 0.5 * 0.5 = 0.25, which as a byte is 63.75, rounded to
  // 64.
  EXPECT_FLOAT_EQ(state.alpha, 0.25f);
  EXPECT_FALSE(state.interactable) << "an outer group that forbids use wins";
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // Three images of four vertices, parents before children, so the leaf's start at index 8.
  ASSERT_EQ(list.vertices.size(), 12u);
  EXPECT_EQ(list.vertices[8].a, 64) << "the leaf at a quarter";
  // A group that blocks no pointers hides its subtree from hit tests; disabling it restores them.
  innerGroup.SetBlocksPointers(false);
  // Inner and Leaf both drop out, and the hit falls through to Outer, which lies outside the inner
  // group.
  EXPECT_EQ(ui.driver.WhatIsAt({960, 540}), "Canvas/Outer");
  innerGroup.SetEnabled(false);
  EXPECT_EQ(ui.driver.WhatIsAt({960, 540}), "Canvas/Outer/Inner/Leaf");
}

TEST(UiGlyphAtlasLimit, AFullAtlasStartsOverAndTextStillDraws) {
  uitest::UiScene ui;
  engine::Label& label = ui.LabelAt("Big", *ui.canvasObject, {0, 0}, {1900, 1000}, "");
  std::string alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet += c;
  for (char c = 'a'; c <= 'z'; ++c) alphabet += c;
  label.SetText(alphabet);
  label.SetWordWrap(true);
  engine::UiGlyphAtlas& atlas = engine::UiGlyphAtlas::Current();
  const auto generation = atlas.Generation();
  engine::UiDrawList list;
  // Each size needs 52 new glyph images, so the atlas fills as the size grows. The loop ends as
  // soon as the generation changes; if it never does, the check after the loop fails. Memory must
  // stay within 8 MiB throughout.
  for (int size = 60; size <= 300 && atlas.Generation() == generation; size += 7) {
    label.SetFontSize(float(size));
    engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
    ASSERT_LE(atlas.MemoryBytes(), std::size_t(8) << 20);
  }
  EXPECT_NE(atlas.Generation(), generation) << "the pages filled up and started over";
  // Builds once more after the restart, because the text has to be drawn from the emptied atlas
  // too.
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  EXPECT_FALSE(list.vertices.empty());
  EXPECT_LE(atlas.MemoryBytes(), std::size_t(8) << 20);
}

TEST(UiControlTint, HoverAndPressTintTheTarget) {
  uitest::UiScene ui;
  engine::Button& button = ui.ButtonAt("Play", *ui.canvasObject, {0, 0});
  engine::Image& fill = *button.Owner().Find<engine::Image>();
  ui.driver.RunFrames(1);
  EXPECT_EQ(fill.Tint(), button.Tints().normal);
  engine::Input& input = engine::Input::Current();
  input.MoveMouseTo(ui.driver.CenterOf("Canvas/Play"));
  // Input is only queued by the calls above; the button reacts during a frame, so every change is
  // followed by one.
  ui.driver.RunFrames(1);
  EXPECT_TRUE(button.IsHovered());
  EXPECT_EQ(fill.Tint(), button.Tints().hover);
  input.Press(engine::MouseButton::Left);
  ui.driver.RunFrames(1);
  EXPECT_EQ(fill.Tint(), button.Tints().pressed);
  input.Release(engine::MouseButton::Left);
  // Released and moved away before the same frame, so the tint goes straight to normal and not
  // back to hover.
  input.MoveMouseTo({1, 1});
  ui.driver.RunFrames(1);
  EXPECT_EQ(fill.Tint(), button.Tints().normal);
}

}  // namespace
