/*
 * Feeds keys, mouse, touch and text into an Input and checks what game code reads from it. Events
 * sent between frames stay pending until a frame begins; then they become held state, edges that
 * last one frame, and per-frame lists and sums. In the fixture tests the hook added by
 * Input::Install begins that frame when the application runs. The composite tests use a bare Input
 * and call BeginFrame themselves before reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/World.h"
#include "engine/input/Composite2D.h"
#include "engine/input/Input.h"

namespace {

using engine::Input;
using engine::Key;
using engine::MouseButton;
using engine::Vec2;

// The input under test is the world's own store, held by reference, so world must be declared
// before it. No World::Scope is open here; a test that reads Input::Current has to open one.
struct InputFrames : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  Input& input = world.Slot<Input>();

  InputFrames() { Input::Install(app); }
  void Frame() { app.Frame(1.0 / 60.0); }
};

// The three answers are independent: a key tapped between two frames is pressed and released in
// the same frame without being held.
struct Edges {
  bool held, pressed, released;
};

Edges Read(const Input& input, Key key) {
  return {input.IsHeld(key), input.WasPressedThisFrame(key), input.WasReleasedThisFrame(key)};
}

void ExpectEdges(const Input& input, Key key, Edges expected, const char* when) {
  const Edges e = Read(input, key);
  EXPECT_EQ(e.held, expected.held) << when;
  EXPECT_EQ(e.pressed, expected.pressed) << when;
  EXPECT_EQ(e.released, expected.released) << when;
}

TEST_F(InputFrames, PressAndReleaseShowForExactlyOneFrame) {
  // The press is pending until a frame begins, so code running within one frame gets the same
  // answers throughout.
  input.Press(Key::W);
  ExpectEdges(input, Key::W, {false, false, false}, "before the frame begins");
  Frame();
  ExpectEdges(input, Key::W, {true, true, false}, "first frame");
  Frame();
  ExpectEdges(input, Key::W, {true, false, false}, "second frame");
  input.Release(Key::W);
  Frame();
  ExpectEdges(input, Key::W, {false, false, true}, "release frame");
  Frame();
  ExpectEdges(input, Key::W, {false, false, false}, "after release");
}

TEST_F(InputFrames, QuickTapBetweenFramesIsNotLost) {
  // Down and up both arrive before the frame. Comparing held state from frame to frame would show
  // no change, so the edges must be recorded from the events.
  input.Tap(Key::Digit1);
  Frame();
  ExpectEdges(input, Key::Digit1, {false, true, true}, "tap frame");
  Frame();
  ExpectEdges(input, Key::Digit1, {false, false, false}, "next frame");
}

TEST_F(InputFrames, KeyRepeatIsNotASecondPress) {
  input.Press(Key::Space);
  Frame();
  input.Press(Key::Space);  // the OS repeating a held key
  Frame();
  ExpectEdges(input, Key::Space, {true, false, false}, "repeat");
}

TEST_F(InputFrames, ReleaseAllLetsGoOfHeldKeysAndButtons) {
  input.Press(Key::D);
  input.Press(MouseButton::Left);
  Frame();
  // Works like ordinary releases: the key and the button let go at the next frame and show their
  // release edge there.
  input.ReleaseAll();
  Frame();
  ExpectEdges(input, Key::D, {false, false, true}, "after focus loss");
  EXPECT_FALSE(input.IsHeld(MouseButton::Left));
  EXPECT_TRUE(input.WasReleasedThisFrame(MouseButton::Left));
}

TEST_F(InputFrames, MouseButtonsWheelAndPosition) {
  input.Click(MouseButton::Right);
  input.Scroll({0.0f, 1.0f});
  // Scrolls within a frame add up per axis: 0 + 0.5 and 1 + 2 give (0.5, 3).
  input.Scroll({0.5f, 2.0f});
  input.MoveMouseTo({100.0f, 50.0f});
  // One bad component refuses the whole move, so the 3.0 is not taken over either and the position
  // stays (100, 50).
  input.MoveMouseTo({std::numeric_limits<float>::quiet_NaN(), 3.0f});
  Frame();
  EXPECT_TRUE(input.WasPressedThisFrame(MouseButton::Right));
  EXPECT_FALSE(input.IsHeld(MouseButton::Right));
  EXPECT_EQ(input.ScrollDelta(), Vec2(0.5f, 3.0f));
  EXPECT_EQ(input.MousePosition(), Vec2(100.0f, 50.0f));
  Frame();
  EXPECT_FALSE(input.WasPressedThisFrame(MouseButton::Right));
  // The scroll sum starts again from zero each frame, while the position is state and stays.
  EXPECT_EQ(input.ScrollDelta(), Vec2(0.0f));
  EXPECT_EQ(input.MousePosition(), Vec2(100.0f, 50.0f));
}

TEST_F(InputFrames, PointerEventsKeepTheirOrderForOneFrame) {
  using engine::PointerPhase;
  // No button is down yet, so this move leaves no pointer event; the list starts with the press.
  input.MoveMouseTo({5, 5});
  input.Press(MouseButton::Left);
  input.MoveMouseTo({6, 5});
  input.MoveMouseTo({9, 5});  // folds into the previous move
  input.TouchDown(0, {100, 100});
  input.TouchDown(0, {1, 1});    // already down: ignored
  input.TouchMove(4, {1, 1});    // not down: ignored
  input.TouchDown(-2, {1, 1});   // ids are 0 and up
  input.TouchDown(1, {NAN, 1});  // not finite
  input.Release(MouseButton::Left);
  input.TouchUp(0, {110, 100});
  Frame();
  const auto& events = input.PointerEvents();
  // What remains, in order: mouse down, mouse move to (9, 5), finger 0 down, mouse up, finger 0
  // up. Mouse and touch share one list, so their relative order is kept.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].phase, PointerPhase::Down);
  EXPECT_EQ(events[0].id, engine::MousePointerId);
  EXPECT_EQ(events[1].phase, PointerPhase::Move);
  EXPECT_EQ(events[1].position, Vec2(9, 5));
  EXPECT_EQ(events[2].id, 0);
  EXPECT_EQ(events[3].phase, PointerPhase::Up);
  EXPECT_EQ(events[4].position, Vec2(110, 100));
  // Finger 0 came and went before the frame, so it shows in the events but not among the current
  // touches.
  EXPECT_TRUE(input.Touches().empty());
  Frame();
  EXPECT_TRUE(input.PointerEvents().empty());
}

TEST_F(InputFrames, ReleaseAllCancelsFingersAndTextIsPerFrame) {
  input.TouchDown(2, {1, 1});
  input.AddText("ab");
  // Two bytes that form one UTF-8 character; text is appended as bytes and must come out whole.
  input.AddText("\xC3\xA9");
  Frame();
  EXPECT_EQ(input.TextThisFrame(), "ab\xC3\xA9");
  EXPECT_EQ(input.Touches().size(), 1u);
  input.ReleaseAll();
  Frame();
  EXPECT_TRUE(input.TextThisFrame().empty());
  ASSERT_EQ(input.PointerEvents().size(), 1u);
  // A lifted finger reports Up, while one dropped by ReleaseAll reports Cancel, so a reader can
  // tell a finished gesture from an abandoned one.
  EXPECT_EQ(input.PointerEvents()[0].phase, engine::PointerPhase::Cancel);
  EXPECT_TRUE(input.Touches().empty());
  input.AddText(std::string(10000, 'x'));  // a runaway feeder is refused, not stored
  Frame();
  EXPECT_TRUE(input.TextThisFrame().empty());
}

TEST_F(InputFrames, RepeatsOfAHeldKeyAreCountedPerFrame) {
  input.Repeat(Key::Backspace);  // not held: nothing
  input.Press(Key::Backspace);
  Frame();
  input.Repeat(Key::Backspace);
  input.Repeat(Key::Backspace);
  Frame();
  // The repeat sent before the press does not count, and the two sent while held do. Repeats raise
  // no new press edge.
  EXPECT_EQ(input.RepeatsThisFrame(Key::Backspace), 2);
  EXPECT_FALSE(input.WasPressedThisFrame(Key::Backspace));
  Frame();
  EXPECT_EQ(input.RepeatsThisFrame(Key::Backspace), 0);
}

TEST_F(InputFrames, SecondInstallDoesNotEatEdges) {
  int earlierHookRuns = 0;
  engine::World other{engine::WorldOptions{.logEcho = false}};
  engine::Application otherApp{other};
  // Set before Install, so the test also shows that installing keeps a hook that is already there
  // and runs it once.
  otherApp.BeforeFrame = [&] { ++earlierHookRuns; };
  Input::Install(otherApp);
  // If the second install began the frame again, the press edge would be gone before anyone could
  // read it.
  Input::Install(otherApp);
  other.Slot<Input>().Press(Key::Escape);
  otherApp.Frame(1.0 / 60.0);
  EXPECT_EQ(earlierHookRuns, 1);
  EXPECT_TRUE(other.Slot<Input>().WasPressedThisFrame(Key::Escape));
  // A frame begins once however many hooks ask for the same frame number.
  other.Slot<Input>().BeginFrame(other.GetTime().FrameCount());
  EXPECT_TRUE(other.Slot<Input>().WasPressedThisFrame(Key::Escape));
}

TEST_F(InputFrames, UnknownKeysAreIgnoredAndWorldsAreSeparate) {
  input.Press(Key::None);
  input.Press(Key::Count);
  // Values outside the known keys and buttons are dropped on the way in, and asking about them
  // answers false.
  input.Press(static_cast<Key>(250));
  input.Press(static_cast<MouseButton>(9));
  input.Press(Key::A);
  Frame();
  EXPECT_FALSE(input.IsHeld(Key::None));
  EXPECT_FALSE(input.IsHeld(static_cast<Key>(250)));
  EXPECT_FALSE(input.IsHeld(static_cast<MouseButton>(9)));

  engine::World other{engine::WorldOptions{.logEcho = false}};
  EXPECT_FALSE(other.Slot<Input>().IsHeld(Key::A));
  // Input::Current goes through the current world, so it needs this scope to find the store where
  // A was pressed.
  engine::World::Scope scope(world);
  EXPECT_TRUE(Input::Current().IsHeld(Key::A));
}

// One set of held keys with the expected reading in both modes: the default one, scaled to length
// 1, and Digital, where each axis is -1, 0 or 1.
struct CompositeCase {
  std::vector<Key> held;
  Vec2 normalized;
  Vec2 digital;
};

TEST(Composite2D, WasdReadsLikeMovement) {
  // About 0.7071, the share of each axis on a diagonal: 0.5 + 0.5 = 1, so moving diagonally is no
  // faster. Opposite keys cancel before scaling, so W, S and D read as (1, 0), and a zero vector
  // stays zero.
  const float d = std::sqrt(0.5f);
  const std::vector<CompositeCase> cases = {
      {{}, {0, 0}, {0, 0}},
      {{Key::W}, {0, 1}, {0, 1}},
      {{Key::S}, {0, -1}, {0, -1}},
      {{Key::A}, {-1, 0}, {-1, 0}},
      {{Key::D}, {1, 0}, {1, 0}},
      {{Key::W, Key::D}, {d, d}, {1, 1}},
      {{Key::A, Key::S}, {-d, -d}, {-1, -1}},
      {{Key::W, Key::S}, {0, 0}, {0, 0}},
      {{Key::W, Key::S, Key::D}, {1, 0}, {1, 0}},
      {{Key::W, Key::A, Key::S, Key::D}, {0, 0}, {0, 0}},
      {{Key::UpArrow, Key::E}, {0, 0}, {0, 0}},
  };
  for (const CompositeCase& c : cases) {
    // A new Input for each case, so no key stays held from the one before.
    Input input;
    for (Key k : c.held) input.Press(k);
    input.BeginFrame();
    const Vec2 normalized = engine::Composite2D::Wasd().Read(input);
    const Vec2 digital = engine::Composite2D::Wasd(engine::CompositeMode::Digital).Read(input);
    EXPECT_NEAR(normalized.x, c.normalized.x, 1e-6f) << c.held.size() << " keys";
    EXPECT_NEAR(normalized.y, c.normalized.y, 1e-6f) << c.held.size() << " keys";
    EXPECT_EQ(digital, c.digital) << c.held.size() << " keys";
  }
}

TEST(Composite2D, ArrowsUseTheArrowKeys) {
  Input input;
  input.Press(Key::LeftArrow);
  input.Press(Key::UpArrow);
  input.BeginFrame();
  // Left is negative x and up is positive y, as with A and W.
  EXPECT_EQ(engine::Composite2D::Arrows(engine::CompositeMode::Digital).Read(input), Vec2(-1, 1));
}

}  // namespace
