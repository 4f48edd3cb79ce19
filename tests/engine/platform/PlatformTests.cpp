/*
 * Drives the engine's platform loop first headless, where frames advance by a fixed step, and then
 * with a real SDL window and GL context. A probe component in the world notes the pause, focus and
 * quit calls it gets and whether it saw the W key go down, so a test feeds something in at the
 * platform's end and reads what reached game code. Window tests put made-up SDL events on the
 * queue; these take effect only when Run is called next, so each check follows a Run. Where no GL
 * context can be made, the window tests skip.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ApplicationEvents.h"
#include "engine/core/ApplicationSettings.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Clipboard.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SdlKeyMap.h"
#include "engine/render/RenderSystem.h"
#include "TestWindow.h"

namespace {

using engine::Key;

// Records what the application tells its components, and what input it sees.
class AppProbe : public engine::Component {
 public:
  std::vector<std::string> events;
  int updates = 0;
  // With −1 the probe lets the loop run on: updates is already at least 1 when the two are
  // compared.
  int quitAtUpdate = -1;
  engine::Platform* platform = nullptr;
  bool sawPressedW = false;

  void OnFrame() override {
    ++updates;
    if (engine::Input::Current().WasPressedThisFrame(Key::W)) sawPressedW = true;
    // The request is made in the middle of a frame, which still finishes and is counted by Run.
    if (updates == quitAtUpdate && platform) platform->RequestQuit();
  }
  void OnAppPause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
  void OnAppFocus(bool focused) override { events.push_back(focused ? "focus" : "blur"); }
  void OnAppQuit() override { events.push_back("quit"); }
  int Count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
};

struct HeadlessPlatform : ::testing::Test {
  // The world comes first because the application is built on it; members are destroyed in
  // reverse, so the application goes before its world.
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  AppProbe* probe = nullptr;

  HeadlessPlatform() { probe = &world.GetScene().CreateEntity("probe").Add<AppProbe>(); }
};

TEST_F(HeadlessPlatform, StepsFramesAtTheTargetRateWithTheGivenScreen) {
  engine::Platform platform(app, {.headless = true, .width = 800, .height = 600});
  ASSERT_TRUE(platform.Open());
  world.Slot<engine::ApplicationSettings>().targetFrameRate = 30;
  EXPECT_EQ(platform.Run(3), 3);
  // Three frames of 1/30 s make 0.1 s. The tight tolerance holds only because headless time is
  // stepped by the target rate, not measured from a clock.
  EXPECT_NEAR(world.GetTime().UnscaledTimeAsDouble(), 0.1, 1e-9);
  EXPECT_EQ(world.Slot<engine::Screen>().Width(), 800);
  EXPECT_EQ(world.Slot<engine::Screen>().Height(), 600);
  EXPECT_EQ(world.Slot<engine::Screen>().SafeArea(), (engine::ScreenRect{0, 0, 800, 600}));
  EXPECT_TRUE(world.Slot<engine::RenderSystem>().IsHeadless());
  EXPECT_EQ(platform.RendererDescription(), "null");
}

TEST_F(HeadlessPlatform, QuitEndsTheLoopAndIsAnnouncedOnce) {
  engine::Platform platform(app, {.headless = true});
  ASSERT_TRUE(platform.Open());
  probe->platform = &platform;
  probe->quitAtUpdate = 2;
  // Run has no frame limit here, so the request made in the second update is what ends it, and
  // that second frame counts.
  EXPECT_EQ(platform.Run(), 2);
  // The loop has already announced the quit on its way out; calling again must not reach the
  // components twice.
  platform.NotifyQuit();
  EXPECT_EQ(probe->Count("quit"), 1);
}

TEST_F(HeadlessPlatform, GameCodeCanEndTheLoopAndHearsQuittingOnce) {
  engine::Platform platform(app, {.headless = true});
  ASSERT_TRUE(platform.Open());
  struct QuitFromGame : engine::Component {
    int frames = 0;
    void OnFrame() override {
      // The call is static and needs no pointer to the platform, unlike the probe's way of
      // quitting.
      if (++frames == 2) engine::Application::RequestQuit();
    }
  };
  world.GetScene().CreateEntity("menu").Add<QuitFromGame>();
  int quitting = 0;
  world.Slot<engine::ApplicationEvents>().Quitting.Subscribe([&] { ++quitting; });
  // The limit of 100 keeps a lost request from hanging the test: it would return 100 instead of 2.
  EXPECT_EQ(platform.Run(100), 2);
  EXPECT_TRUE(platform.QuitRequested());
  platform.NotifyQuit();
  EXPECT_EQ(quitting, 1);
  EXPECT_EQ(probe->Count("quit"), 1);
}

TEST_F(HeadlessPlatform, FeedsInputAndGivesBackTheHooksItReplaced) {
  int ownHook = 0;
  // Set before Open, so the platform finds a hook already in place and has to keep calling it
  // while its own is installed.
  app.BeforeFrame = [&] { ++ownHook; };
  {
    engine::Platform platform(app, {.headless = true});
    ASSERT_TRUE(platform.Open());
    // Pressed before the loop starts, the key must still count as pressed this frame when the
    // first update looks.
    world.Slot<engine::Input>().Press(Key::W);
    platform.Run(1);
    EXPECT_TRUE(probe->sawPressedW);
    EXPECT_EQ(ownHook, 1);
  }
  app.Frame(1.0 / 60.0);  // the platform is gone: no dangling hook may run
  // One call came through the platform and one from the direct Frame above, which shows that the
  // first hook was put back.
  EXPECT_EQ(ownHook, 2);
  // No Render hook was set before Open, so giving back what was there means leaving it empty.
  EXPECT_FALSE(app.Render);
}

TEST(SdlKeyMap, PhysicalKeysMapToOurs) {
  // SDL places the scancode for 0 after 9 and those from F13 on apart from F1 to F12, so the ends
  // of each run are tested as well as its middle. The back key shares Escape, and keys without a
  // counterpart give None.
  const std::pair<SDL_Scancode, Key> cases[] = {
      {SDL_SCANCODE_A, Key::A},         {SDL_SCANCODE_W, Key::W},        {SDL_SCANCODE_Z, Key::Z},
      {SDL_SCANCODE_1, Key::Digit1},    {SDL_SCANCODE_4, Key::Digit4},   {SDL_SCANCODE_9, Key::Digit9},
      {SDL_SCANCODE_0, Key::Digit0},    {SDL_SCANCODE_F1, Key::F1},      {SDL_SCANCODE_F12, Key::F12},
      {SDL_SCANCODE_RETURN, Key::Enter}, {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_AC_BACK, Key::Escape},
      {SDL_SCANCODE_LEFT, Key::LeftArrow}, {SDL_SCANCODE_LSHIFT, Key::LeftShift}, {SDL_SCANCODE_RCTRL, Key::RightCtrl},
      {SDL_SCANCODE_F13, Key::None},    {SDL_SCANCODE_UNKNOWN, Key::None},
  };
  for (const auto& [scancode, key] : cases) {
    EXPECT_EQ(engine::KeyFromScancode(scancode), key) << SDL_GetScancodeName(scancode);
  }
}

struct WindowPlatform : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  AppProbe* probe = nullptr;
  // Declared last so that it is destroyed first, while the application and world it works on still
  // exist.
  std::unique_ptr<engine::Platform> platform;

  void SetUp() override {
    probe = &world.GetScene().CreateEntity("probe").Add<AppProbe>();
    std::string why;
    platform = testwindow::Open(app, why);
    // A skip in SetUp keeps the test body from running, so the tests may use platform without
    // checking it for null.
    if (!platform) GTEST_SKIP() << "no OpenGL context available: " << why;
  }
  // SDL copies the event into its queue, so a local one will do. The result is 1 when it was
  // queued, 0 when a filter dropped it and negative on error.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void PushWindow(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Push(e);
  }
};

TEST_F(WindowPlatform, ScreenIsTheDrawableSizeAndTheRendererIsGl) {
  // The fixture asks for no size, so 1280 × 720 is what the default options give.
  EXPECT_EQ(world.Slot<engine::Screen>().Width(), 1280);
  EXPECT_EQ(world.Slot<engine::Screen>().Height(), 720);
  EXPECT_NE(platform->RendererDescription().find("OpenGL"), std::string::npos) << platform->RendererDescription();
  EXPECT_EQ(platform->Run(2), 2);
}

TEST_F(WindowPlatform, KeyboardAndMouseEventsReachInput) {
  platform->Run(1);  // takes the window system's own first events (pointer entering) out of the way
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  Push(key);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 10;
  motion.motion.y = 0;  // top row of the window
  Push(motion);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_LEFT;
  Push(button);
  platform->Run(1);
  const engine::Input& input = world.Slot<engine::Input>();
  EXPECT_TRUE(input.IsHeld(Key::W));
  EXPECT_TRUE(probe->sawPressedW);
  EXPECT_TRUE(input.WasPressedThisFrame(engine::MouseButton::Left));
  // SDL counts rows downward from 0 and the engine counts upward, so row 0 of 720 becomes 720 − 1
  // − 0 = 719.
  EXPECT_EQ(input.MousePosition(), engine::Vec2(10.0f, 719.0f)) << "origin at the bottom-left";
}

TEST_F(WindowPlatform, FocusMinimiseAndCloseAreAnnounced) {
  platform->Run(1);  // components hear application events once they have started
  // Held down before the focus goes, so that there is a key to let go.
  world.Slot<engine::Input>().Press(Key::D);
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindow(SDL_WINDOWEVENT_MINIMIZED);
  platform->Run(1);
  EXPECT_EQ(probe->Count("blur"), 1);
  EXPECT_EQ(probe->Count("pause"), 1);
  EXPECT_FALSE(world.Slot<engine::Input>().IsHeld(Key::D)) << "keys let go on focus loss";
  EXPECT_EQ(world.Slot<engine::Screen>().Width(), 0) << "minimised";

  PushWindow(SDL_WINDOWEVENT_RESTORED);
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  platform->Run(1);
  EXPECT_EQ(probe->Count("resume"), 1);
  // At least one, not exactly one, so a focus event from the window system itself does not fail
  // the test.
  EXPECT_GE(probe->Count("focus"), 1);
  EXPECT_EQ(world.Slot<engine::Screen>().Width(), 1280);

  PushWindow(SDL_WINDOWEVENT_CLOSE);
  // No frame limit: the queued close event alone ends the loop, and the frame that handles it is
  // counted.
  EXPECT_EQ(platform->Run(), 1);
  EXPECT_EQ(probe->Count("quit"), 1);
}

TEST_F(WindowPlatform, FingersBecomeTouchesWithSmallIdsAndTheirMouseEchoesAreDropped) {
  platform->Run(1);
  // SDL gives finger positions as fractions of the window from its top-left corner, not as pixels.
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  };
  Push(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.0f));
  Push(finger(SDL_FINGERDOWN, 77, 0.75f, 0.5f));
  SDL_Event echo{};
  echo.type = SDL_MOUSEBUTTONDOWN;
  // SDL marks mouse events it derives from touches with this device id; it is the only thing that
  // tells the echo from a real click.
  echo.button.which = SDL_TOUCH_MOUSEID;
  echo.button.button = SDL_BUTTON_LEFT;
  Push(echo);
  platform->Run(1);
  const engine::Input& input = world.Slot<engine::Input>();
  ASSERT_EQ(input.Touches().size(), 2u);
  EXPECT_EQ(input.Touches()[0].id, 0);
  EXPECT_EQ(input.Touches()[1].id, 1);
  // x is 0.25 × 1280 = 320 and y is (1 − 0) × 720 = 720. Fractions have no last row, so the top
  // edge is 720 here but 719 for the mouse.
  EXPECT_EQ(input.Touches()[0].position, engine::Vec2(320.0f, 720.0f)) << "origin at the bottom-left";
  EXPECT_FALSE(input.IsHeld(engine::MouseButton::Left)) << "the mouse echo of a touch is dropped";
  Push(finger(SDL_FINGERUP, 9001, 0.25f, 0.0f));
  platform->Run(1);
  ASSERT_EQ(input.Touches().size(), 1u);
  // The remaining finger moves to the front of the list but keeps its id, so code following a
  // touch must go by id and not by index.
  EXPECT_EQ(input.Touches()[0].id, 1);
  Push(finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
  platform->Run(1);
  // Id 0 came free when the first finger lifted while 1 is still in use, so the new finger gets 0
  // and not 2.
  EXPECT_EQ(input.Touches().back().id, 0) << "a lifted finger's id is reused";
}

TEST_F(WindowPlatform, TextInputFollowsTheRequestAndTypedTextArrives) {
  engine::Input& input = world.Slot<engine::Input>();
  platform->Run(1);
  EXPECT_FALSE(SDL_IsTextInputActive()) << "off until a field asks";
  // This only records the wish; SDL's text input is switched by the next Run, hence a frame before
  // each check.
  input.SetTextInputWanted(true);
  platform->Run(1);
  EXPECT_TRUE(SDL_IsTextInputActive());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The text includes bytes outside ASCII, to show that it arrives byte for byte.
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "h\xC3\xA9");
  Push(text);
  platform->Run(1);
  EXPECT_EQ(input.TextThisFrame(), "h\xC3\xA9");
  input.SetTextInputWanted(false);
  platform->Run(1);
  EXPECT_FALSE(SDL_IsTextInputActive());
  // With this hint set, SDL reports Android's back button as the AC_BACK key, which the key map
  // turns into Escape.
  EXPECT_EQ(SDL_GetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON), std::string("1")) << "back arrives as Escape";
}

TEST_F(WindowPlatform, TheClipboardIsTheSystemsWhileOpen) {
  engine::Clipboard& clipboard = world.Slot<engine::Clipboard>();
  EXPECT_TRUE(clipboard.HasBackend());
  // Closing takes the system backend away, and the clipboard must go on working from its own
  // memory.
  platform->Close();
  EXPECT_FALSE(clipboard.HasBackend());
  clipboard.SetText("kept in memory");
  EXPECT_EQ(clipboard.GetText(), "kept in memory");
}

TEST_F(WindowPlatform, AnEmulatedSafeAreaIsKeptAcrossResizes) {
  engine::Screen& screen = world.Slot<engine::Screen>();
  EXPECT_EQ(screen.SafeArea(), (engine::ScreenRect{0, 0, 1280, 720})) << "the whole window on desktop";
  // A strip of 100 pixels is cut off at the left, which leaves a width of 1280 − 100 = 1180.
  screen.SetSafeArea({100, 0, 1180, 720});
  // The window keeps its size, but the event makes the platform go through its resize handling,
  // which must not put the whole window back as the safe area.
  PushWindow(SDL_WINDOWEVENT_SIZE_CHANGED);
  platform->Run(1);
  EXPECT_EQ(screen.SafeArea(), (engine::ScreenRect{100, 0, 1180, 720}));
}

}  // namespace

namespace {

TEST_F(WindowPlatform, TheScreenSaverFollowsTheSleepTimeout) {
  engine::Screen& screen = world.Slot<engine::Screen>();
  // As with text input, the setting reaches SDL when the next frame runs.
  screen.SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  platform->Run(1);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  screen.SetSleepTimeout(engine::SleepTimeout::SystemSetting);
  platform->Run(1);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

// Opens its own window instead of using the fixture, because the minimum size has to be in the
// options before the window is made.
TEST(WindowMinimum, AWindowKeepsItsMinimumSize) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  std::string why;
  auto platform = testwindow::Open(app, why, {.minimumWidth = 960, .minimumHeight = 540});
  if (!platform) GTEST_SKIP() << "no OpenGL context available: " << why;
  int w = 0, h = 0;
  // The window is found through the GL context, which is still current after Open.
  SDL_GetWindowMinimumSize(SDL_GL_GetCurrentWindow(), &w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 540);
}

}  // namespace
