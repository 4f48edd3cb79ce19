/*
 * Checks how pointer input finds its way to interface objects: which object is hit, what counts as
 * a click or a drag, and when a press is given up. Tests either use the driver, which looks
 * objects up by path, or feed the input layer directly when the timing within a frame matters.
 * Input is queued first and handled when a frame runs, so most checks follow RunFrames. Two small
 * helpers watch the outcome: one counts a button's clicks, the other logs the raw pointer events
 * that a control receives.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/UiPointerQuery.h"
#include "engine/ui/UiGroup.h"
#include "tests/engine/ui/UiTestScene.h"

namespace {

using engine::Vec2;

// Counts the clicks of the button it is wired to. The handler keeps a pointer to the counter, so a
// counter must not move or go away while its button can still be clicked.
struct Counter {
  int clicks = 0;
  void Wire(engine::Button& button) {
    button.Clicked.Subscribe([this] { ++clicks; });
  }
};

// Records what reaches it.
class Recorder : public engine::Component, public engine::PointerHandler {
 public:
  // Entries pair the event with its pointer id, such as "down 1". Touches use their finger number
  // and the mouse is -1.
  std::vector<std::string> log;
  std::vector<engine::PointerEvent> drags;
  void OnPointerPressed(const engine::PointerEvent& e) override { log.push_back("down " + std::to_string(e.pointerId)); }
  // Drag events are kept whole, since tests compare their positions, deltas and ids.
  void OnPointerDragged(const engine::PointerEvent& e) override { drags.push_back(e); }
  void OnPointerReleased(const engine::PointerEvent& e) override { log.push_back("up " + std::to_string(e.pointerId)); }
  void OnPointerClicked(const engine::PointerEvent& e) override { log.push_back("click " + std::to_string(e.pointerId)); }
};

TEST(UiEvents, ClickReachesTheButtonThroughTheEventPath) {
  uitest::UiScene ui;
  Counter counter;
  counter.Wire(ui.ButtonAt("Play", *ui.canvasObject, {0, 0}));
  EXPECT_TRUE(ui.driver.Click("Canvas/Play"));
  EXPECT_EQ(counter.clicks, 1);
  // A path that matches nothing is reported as a failure by the driver, so a misspelt path cannot
  // pass unnoticed.
  EXPECT_FALSE(ui.driver.Click("Canvas/Missing"));
}

TEST(UiDriverQueries, ShownMeansActiveOnScreenAndNotFadedOut) {
  uitest::UiScene ui;
  ui.ButtonAt("Play", *ui.canvasObject, {0, 0});
  // The canvas is 1920 wide, so 3000 to the right of its centre is far outside.
  ui.ButtonAt("Away", *ui.canvasObject, {3000, 0});
  EXPECT_TRUE(ui.driver.IsShown("Canvas/Play"));
  EXPECT_FALSE(ui.driver.IsShown("Canvas/Away")) << "off the screen";
  EXPECT_FALSE(ui.driver.IsShown("Canvas/Nothing"));
  ui.canvasObject->Add<engine::UiGroup>().SetAlpha(0.0f);
  EXPECT_FALSE(ui.driver.IsShown("Canvas/Play")) << "faded out";
  // Each condition is undone before the next is tried, so every check has a single cause.
  ui.canvasObject->Find<engine::UiGroup>()->SetAlpha(1.0f);
  ui.canvas->SetEnabled(false);
  EXPECT_FALSE(ui.driver.IsShown("Canvas/Play")) << "its canvas is off";
  ui.canvas->SetEnabled(true);
  ui.driver.Find("Canvas/Play")->SetActive(false);
  EXPECT_FALSE(ui.driver.IsShown("Canvas/Play"));
  EXPECT_NE(ui.driver.Find("Canvas/Play"), nullptr) << "inactive objects are still found";
}

TEST(UiEvents, LaterSiblingsAreOnTop) {
  uitest::UiScene ui;
  Counter below, above;
  below.Wire(ui.ButtonAt("Below", *ui.canvasObject, {0, 0}));
  above.Wire(ui.ButtonAt("Above", *ui.canvasObject, {50, 0}));
  // The point is 20 right of the screen's centre, where the two buttons overlap.
  EXPECT_EQ(ui.driver.WhatIsAt({960 + 20, 540}), "Canvas/Above");
  // The result is kept because its message must name the object in the way. A refused Click
  // presses nothing either: the count for Above is still 0 at the end.
  const testing::AssertionResult result = ui.driver.Click("Canvas/Below");
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("Canvas/Above"), std::string::npos) << result.message();
  EXPECT_EQ(below.clicks, 0);
  // Moving it last among its siblings brings it on top.
  ui.driver.Find("Canvas/Below")->GetTransform().SetAsLastSibling();
  EXPECT_TRUE(ui.driver.Click("Canvas/Below"));
  EXPECT_EQ(below.clicks, 1);
  EXPECT_EQ(above.clicks, 0);
}

TEST(UiEvents, AnOverlayCanvasWithAHigherOrderTakesThePointer) {
  uitest::UiScene ui;
  Counter counter;
  counter.Wire(ui.ButtonAt("Play", *ui.canvasObject, {0, 0}));
  // A later root canvas with a higher order covers it; with a lower order it goes below.
  engine::Entity& overlay = ui.GetScene().CreateEntity("Overlay");
  auto& canvas = overlay.Add<engine::Canvas>();
  overlay.Add<engine::UiRaycaster>();
  canvas.SetSortingOrder(10);
  // The shade is see-through and handles no events, yet it still stops the pointer from reaching
  // what is below it.
  ui.Panel("Shade", overlay, {0, 0}, {1920, 1080}, {0, 0, 0, 0.5f});
  EXPECT_FALSE(ui.driver.Click("Canvas/Play"));
  engine::Input::Current().MoveMouseTo({960, 540});
  // Click would refuse a covered target, so the press is made at the bare position to show that
  // the event itself does not get through.
  ui.driver.ClickAt({960, 540});
  EXPECT_EQ(counter.clicks, 0);
  // A lower order puts it underneath.
  canvas.SetSortingOrder(-1);
  EXPECT_TRUE(ui.driver.Click("Canvas/Play"));
  EXPECT_EQ(counter.clicks, 1);
}

TEST(UiEvents, ANestedCanvasWithOverriddenSortingIsAboveItsParentsLaterChildren) {
  uitest::UiScene ui;
  Counter modalButton, later;
  engine::Image& modal = ui.Panel("Modal", *ui.canvasObject, {0, 0}, {800, 600});
  auto& nested = modal.Owner().Add<engine::Canvas>();
  nested.SetOverrideSorting(true);
  nested.SetSortingOrder(100);
  // The nested canvas gets a raycaster of its own for the controls inside it.
  modal.Owner().Add<engine::UiRaycaster>();
  modalButton.Wire(ui.ButtonAt("Ok", modal.Owner(), {0, 0}));
  later.Wire(ui.ButtonAt("Later", *ui.canvasObject, {0, 0}));  // a later sibling of the modal
  // Both buttons are centred on the same point, so the sorting alone decides which one is hit.
  EXPECT_TRUE(ui.driver.Click("Canvas/Modal/Ok"));
  EXPECT_FALSE(ui.driver.Click("Canvas/Later"));
  EXPECT_EQ(modalButton.clicks, 1);
  EXPECT_EQ(later.clicks, 0);
  // Without the override it draws in its parent's order, under the later sibling.
  nested.SetOverrideSorting(false);
  EXPECT_TRUE(ui.driver.Click("Canvas/Later"));
  EXPECT_EQ(later.clicks, 1);
}

TEST(UiEvents, DisabledButtonsAndGroupsIgnoreClicks) {
  uitest::UiScene ui;
  Counter counter;
  engine::Button& button = ui.ButtonAt("Play", *ui.canvasObject, {0, 0});
  counter.Wire(button);
  button.SetInteractable(false);
  EXPECT_FALSE(ui.driver.IsInteractable("Canvas/Play"));
  // A disabled button still takes the pointer. Click therefore succeeds, as it reports what was
  // hit and not whether the button acted.
  EXPECT_TRUE(ui.driver.Click("Canvas/Play"));
  EXPECT_EQ(counter.clicks, 0);
  button.SetInteractable(true);
  // The group sits on the canvas object and governs the button beneath it, although the button
  // itself is usable again.
  auto& group = ui.canvasObject->Add<engine::UiGroup>();
  group.SetInteractable(false);
  EXPECT_FALSE(ui.driver.IsInteractable("Canvas/Play"));
  EXPECT_TRUE(ui.driver.Click("Canvas/Play"));
  EXPECT_EQ(counter.clicks, 0);
  group.SetInteractable(true);
  EXPECT_TRUE(ui.driver.Click("Canvas/Play"));
  EXPECT_EQ(counter.clicks, 1);
  // A group that blocks no pointers lets them through to what is below (nothing here).
  group.SetBlocksPointers(false);
  EXPECT_FALSE(ui.driver.Click("Canvas/Play"));
  // Presses at the position regardless of what is there, to show that the button gets nothing now.
  ui.driver.ClickAt(ui.driver.CenterOf("Canvas/Play"));
  EXPECT_EQ(counter.clicks, 1);
}

TEST(UiEvents, AClickNeedsTheReleaseOnTheSameTargetWithinTheThreshold) {
  uitest::UiScene ui;
  Counter a, b;
  a.Wire(ui.ButtonAt("A", *ui.canvasObject, {-300, 0}));
  b.Wire(ui.ButtonAt("B", *ui.canvasObject, {300, 0}));
  const Vec2 center = ui.driver.CenterOf("Canvas/A");
  ui.driver.DragAt(center, center + Vec2(6, 0));  // within the 10-pixel threshold
  EXPECT_EQ(a.clicks, 1);
  ui.driver.DragAt(center, center + Vec2(30, 0));  // still on A, but a drag
  EXPECT_EQ(a.clicks, 1);
  engine::Input& input = engine::Input::Current();
  input.MoveMouseTo(center);
  input.Press(engine::MouseButton::Left);
  ui.driver.RunFrames(1);
  // The outward move gets a frame to itself. The press then ends exactly where it began, so only
  // its having once gone 40 pixels away makes it a drag.
  input.MoveMouseTo(center + Vec2(40, 0));
  ui.driver.RunFrames(1);
  input.MoveMouseTo(center);
  input.Release(engine::MouseButton::Left);
  ui.driver.RunFrames(1);
  EXPECT_EQ(a.clicks, 1) << "went beyond the threshold and came back: a drag, not a click";
  // Neither button counts it: A did not get the release on itself, and B was never pressed.
  ui.driver.DragAt(center, ui.driver.CenterOf("Canvas/B"));  // pressed A, released on B
  EXPECT_EQ(a.clicks, 1);
  EXPECT_EQ(b.clicks, 0);
}

TEST(UiEvents, DragsAndTheReleaseGoToThePressedControl) {
  uitest::UiScene ui;
  engine::UiRect& rect = ui.Rect("Stick", *ui.canvasObject, {-500, 0}, {300, 300});
  rect.Owner().Add<engine::Image>();
  auto& recorder = rect.Owner().Add<Recorder>();
  ui.ButtonAt("Other", *ui.canvasObject, {500, 0});
  const Vec2 from = ui.driver.CenterOf("Canvas/Stick");
  const Vec2 to = ui.driver.CenterOf("Canvas/Other");
  // The drag is made in 3 steps, which gives the three drag events counted below.
  ui.driver.DragAt(from, to, 3);
  // The release is delivered to the stick although the pointer is over the other button by then,
  // and no click follows it.
  ASSERT_EQ(recorder.log, (std::vector<std::string>{"down -1", "up -1"}));
  ASSERT_EQ(recorder.drags.size(), 3u);
  // The last drag reports where the pointer is now and still remembers where the press began.
  EXPECT_EQ(recorder.drags.back().position, to);
  EXPECT_EQ(recorder.drags.back().pressPosition, from);
  EXPECT_TRUE(recorder.drags.back().beyondThreshold);
  EXPECT_FALSE(recorder.drags.back().pressCamera);
}

TEST(UiEvents, TwoFingersPressTwoButtonsAtOnce) {
  uitest::UiScene ui;
  Counter left, right;
  engine::Button& a = ui.ButtonAt("Left", *ui.canvasObject, {-500, 0});
  engine::Button& b = ui.ButtonAt("Right", *ui.canvasObject, {500, 0});
  left.Wire(a);
  right.Wire(b);
  ASSERT_TRUE(ui.driver.TouchDownOn(0, "Canvas/Left"));
  ASSERT_TRUE(ui.driver.TouchDownOn(1, "Canvas/Right"));
  // The touches take effect in this frame; both presses are handled in it, each with its own
  // finger id.
  ui.driver.RunFrames(1);
  EXPECT_TRUE(a.IsPressed());
  EXPECT_TRUE(b.IsPressed());
  EXPECT_TRUE(engine::UiPointerQuery::Current().IsPointerOverUi());
  // Lifting finger 1 completes only its own click; the other press is tracked separately.
  ui.driver.TouchUp(1, ui.driver.CenterOf("Canvas/Right"));
  ui.driver.RunFrames(1);
  EXPECT_EQ(right.clicks, 1);
  EXPECT_TRUE(a.IsPressed()) << "the other finger still holds its button";
  ui.driver.TouchUp(0, ui.driver.CenterOf("Canvas/Left"));
  ui.driver.RunFrames(1);
  EXPECT_EQ(left.clicks, 1);
  EXPECT_FALSE(a.IsPressed());
}

TEST(UiEvents, ATapShorterThanAFrameStillClicks) {
  uitest::UiScene ui;
  Counter counter;
  counter.Wire(ui.ButtonAt("Play", *ui.canvasObject, {0, 0}));
  const Vec2 c = ui.driver.CenterOf("Canvas/Play");
  ui.driver.TouchDown(3, c);
  // Down and up are both waiting when the frame runs. Looking only at the finger's state at the
  // end of the frame would miss the tap.
  ui.driver.TouchUp(3, c);
  ui.driver.RunFrames(1);
  EXPECT_EQ(counter.clicks, 1);
}

TEST(UiEvents, LosingFocusCancelsWithoutAClick) {
  uitest::UiScene ui;
  Counter counter;
  engine::Button& button = ui.ButtonAt("Play", *ui.canvasObject, {0, 0});
  counter.Wire(button);
  ASSERT_TRUE(ui.driver.TouchDownOn(0, "Canvas/Play"));
  ui.driver.RunFrames(1);
  EXPECT_TRUE(button.IsPressed());
  // Everything held is let go as a cancellation, so the button is freed without counting it as a
  // release on target.
  engine::Input::Current().ReleaseAll();
  ui.driver.RunFrames(1);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(counter.clicks, 0);
}

TEST(UiEvents, TheApplicationPausingOrLosingFocusLetsGoOfEveryPointer) {
  for (const bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "pause" : "focus");
    // Each pass builds its own scene, so the pause case leaves nothing behind for the focus case.
    uitest::UiScene ui;
    Counter left, right;
    engine::Button& a = ui.ButtonAt("Left", *ui.canvasObject, {-500, 0});
    engine::Button& b = ui.ButtonAt("Right", *ui.canvasObject, {500, 0});
    left.Wire(a);
    right.Wire(b);
    ASSERT_TRUE(ui.driver.TouchDownOn(0, "Canvas/Left"));
    ASSERT_TRUE(ui.driver.TouchDownOn(1, "Canvas/Right"));
    ui.driver.RunFrames(1);
    ASSERT_TRUE(a.IsPressed() && b.IsPressed());
    // Input still holds both fingers: only the notice reaches the interface.
    if (pause) {
      ui.app.NotifyPause(true);
    } else {
      ui.app.NotifyFocus(false);
    }
    // Checked before another frame runs: the presses are dropped within the notification itself.
    EXPECT_FALSE(a.IsPressed());
    EXPECT_FALSE(b.IsPressed());
    ui.driver.TouchMove(0, ui.driver.CenterOf("Canvas/Right"));
    // Finger 0 lifts over a button it never pressed and finger 1 over the one it did. Neither may
    // click, since both presses were already given up.
    ui.driver.TouchUp(0, ui.driver.CenterOf("Canvas/Right"));
    ui.driver.TouchUp(1, ui.driver.CenterOf("Canvas/Right"));
    ui.driver.RunFrames(1);
    EXPECT_EQ(left.clicks + right.clicks, 0) << "the fingers' later lifts click nothing";
    // A third finger shows that dropping the old presses does not block later ones.
    ASSERT_TRUE(ui.driver.TouchDownOn(2, "Canvas/Left"));
    ui.driver.RunFrames(1);
    ui.driver.TouchUp(2, ui.driver.CenterOf("Canvas/Left"));
    ui.driver.RunFrames(1);
    EXPECT_EQ(left.clicks, 1) << "and a new press works";
  }
}

TEST(UiEvents, PointerOverUiAnswersTheGameSeam) {
  uitest::UiScene ui;
  // Anchored to the screen's bottom-left corner, so it covers (0, 0), where a mouse that has never
  // moved would otherwise seem to be.
  ui.ButtonAt("Corner", *ui.canvasObject, {0, 0}, {100, 100}).Owner().Find<engine::UiRect>()->SetAnchors({0, 0}, {0, 0});
  ui.ButtonAt("Play", *ui.canvasObject, {0, 0});
  EXPECT_FALSE(engine::UiPointerQuery::Current().IsPointerOverUi()) << "no mouse yet: (0, 0) is not a pointer";
  engine::Input& input = engine::Input::Current();
  input.MoveMouseTo(ui.driver.CenterOf("Canvas/Play"));
  EXPECT_TRUE(engine::UiPointerQuery::Current().IsPointerOverUi());
  // An empty part of the canvas: the canvas itself does not count as interface under the pointer.
  input.MoveMouseTo({400, 800});
  EXPECT_FALSE(engine::UiPointerQuery::Current().IsPointerOverUi());
  input.MoveMouseTo({5, 5});
  EXPECT_TRUE(engine::UiPointerQuery::Current().IsPointerOverUi()) << "the corner button, now that a mouse exists";
  // Labels take no pointers unless asked.
  ui.LabelAt("Title", *ui.canvasObject, {0, 400}, {600, 100}, "TITLE");
  input.MoveMouseTo(ui.driver.CenterOf("Canvas/Title"));
  EXPECT_FALSE(engine::UiPointerQuery::Current().IsPointerOverUi());
  // Without an event system nothing is over the interface.
  ui.GetScene().Destroy(*ui.GetScene().Find("EventSystem"));
  // A frame runs so that the removal has taken effect before the query.
  ui.driver.RunFrames(1);
  input.MoveMouseTo(ui.driver.CenterOf("Canvas/Play"));
  EXPECT_FALSE(engine::UiPointerQuery::Current().IsPointerOverUi());
}

TEST(UiEvents, ClicksAreHandledBeforeOnFrame) {
  struct Watcher : engine::Component {
    const int* clicks = nullptr;
    int seenInFrame = -1;
    // Notes the number of the first frame in which it sees a click; -1 means it has seen none.
    void OnFrame() override {
      if (seenInFrame < 0 && *clicks > 0) seenInFrame = int(engine::World::Current().GetTime().FrameCount());
    }
  };
  uitest::UiScene ui;
  Counter counter;
  counter.Wire(ui.ButtonAt("Play", *ui.canvasObject, {0, 0}));
  auto& watcher = ui.GetScene().CreateEntity("Watcher").Add<Watcher>();
  // OnFrame reads through this pointer, so it has to be set before the first frame runs.
  watcher.clicks = &counter.clicks;
  ui.driver.RunFrames(1);
  engine::Input& input = engine::Input::Current();
  input.MoveMouseTo(ui.driver.CenterOf("Canvas/Play"));
  // Press and release fall in one frame, so the whole click has to be handled in the single frame
  // that follows.
  input.Press(engine::MouseButton::Left);
  input.Release(engine::MouseButton::Left);
  ui.driver.RunFrames(1);
  EXPECT_EQ(counter.clicks, 1);
  // Were clicks handled after OnFrame, the watcher would still hold -1 here.
  EXPECT_EQ(watcher.seenInFrame, int(ui.world.GetTime().FrameCount())) << "seen in the frame of the click";
}

TEST(UiEvents, EachFingerDragsWhatItPressed) {
  uitest::UiScene ui;
  engine::Button& hold = ui.ButtonAt("Hold", *ui.canvasObject, {-600, 0});
  engine::UiRect& rect = ui.Rect("Stick", *ui.canvasObject, {400, 0}, {400, 400});
  rect.Owner().Add<engine::Image>();
  auto& stick = rect.Owner().Add<Recorder>();
  ASSERT_TRUE(ui.driver.TouchDownOn(0, "Canvas/Hold"));
  ASSERT_TRUE(ui.driver.TouchDownOn(1, "Canvas/Stick"));
  ui.driver.RunFrames(1);
  const Vec2 start = ui.driver.CenterOf("Canvas/Stick");
  ui.driver.TouchMove(1, start + Vec2(80, 0));
  // Two pixels of wobble leave the held button pressed and send no drag to the stick.
  ui.driver.TouchMove(0, ui.driver.CenterOf("Canvas/Hold") + Vec2(2, 0));
  ui.driver.TouchMove(1, start + Vec2(700, 300));  // far outside: still its drag
  ui.driver.RunFrames(1);
  // Both moves of finger 1 came before a single frame, yet each gives its own drag; they are not
  // merged into one.
  ASSERT_EQ(stick.drags.size(), 2u) << "only finger 1 drags the stick";
  for (const auto& drag : stick.drags) EXPECT_EQ(drag.pointerId, 1);
  // The delta is measured from the previous move and not from the press: 700 - 80 = 620 across and
  // 300 - 0 up.
  EXPECT_EQ(stick.drags[1].delta, Vec2(620, 300));
  EXPECT_TRUE(hold.IsPressed());
  // The finger counts as held on the interface because of where it pressed, although it is now far
  // outside the stick.
  EXPECT_TRUE(engine::UiEventSystem::Current()->IsPointerHeldOnUi(1));
  ui.driver.TouchUp(1, start + Vec2(700, 300));
  ui.driver.RunFrames(1);
  EXPECT_EQ(stick.log, (std::vector<std::string>{"down 1", "up 1"})) << "released far away: no click";
}

}  // namespace
