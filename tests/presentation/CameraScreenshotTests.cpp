// The follow camera and the spectator screens rendered offscreen over the real "PrototypeArena"
// (software GL is enough), at a desktop window and at a phone in landscape (2340 × 1080 halved)
// with a 40-pixel notch on the left: the camera mid-shake, the knock-out card and the spectator
// bar. Saved for review as <build>/screenshots/<screen>-<W>x<H>.png and checked from the layout
// and the pixels: the followed wizard in its colour where the camera sees it, every control
// inside the safe area, every text inside its box, and text pixels where the texts are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/CameraShakeController.h"
#include "game/presentation/PlainPalette.h"
#include "game/scenes/MatchHudView.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/ui/EliminationSpectatorScreen.h"
#include "game/ui/ProductionUi.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

using engine::Vec3;
using S = EliminationSpectatorScreen;
using testsupport::CountIn;
using testsupport::Overlap;
using testsupport::Picture;
using testsupport::Shot;
using testsupport::ShotName;

// The arena with the human's seat in a window of the shot's size; the bots stand still in
// front of the human, so the picture shows what the test set up.
struct CameraShot {
  // Members are destroyed in reverse order, so the driver and the platform go before the
  // application and the world they were built on.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;
  Shot shot;

  explicit CameraShot(const Shot& s) : shot(s) {
    // The struct keeps no scope open, so the constructor and helpers such as Frames and Click each
    // enter the world for their own duration.
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    // A constructor cannot use a fatal assertion, so the failure is recorded and `platform` is
    // emptied; the test's ASSERT_TRUE(s) then stops it before the missing driver is used.
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    // Set before the scene loads, so the screens meet the notch from their first layout.
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    driver = std::make_unique<testsupport::UiDriver>(app);
    MatchModeSelection::Select(GameMode::OrvelleSurvival);
    PrototypeArenaScene::Register(world.Scenes(), {});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    // Disabled before the first frame, so no bot walks off or acts while the countdown runs.
    for (auto* bot : world.GetScene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
  }
  ~CameraShot() {
    // The body runs before any member is destroyed, so the window closes while the world still
    // exists.
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  RoundManager& Round() { return *world.GetScene().FindFirst<RoundManager>(); }
  // Seat 0 is the human and seats 1 to 3 are the bots. The index is not checked.
  PlayerElimination& Seat(int i) { return *Round().participants[static_cast<std::size_t>(i)].Get(); }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  bool RunUntilPlaying() {
    // Gives up after 1200 frames, 20 s of game time, so a round that never starts makes this
    // return false, not hang.
    for (int i = 0; i < 60 * 20 && Round().State() != RoundState::Playing; ++i) Frames(1);
    return Round().State() == RoundState::Playing;
  }
  void StandBotsInView() {
    engine::World::Scope scope(world);
    const Vec3 at = Seat(0).GetTransform().Position();
    // Offsets from the human, one for each bot, spread sideways and in depth so that the wizards
    // do not cover each other.
    const Vec3 spots[] = {{-3.0f, 0.0f, 4.0f}, {4.5f, 0.0f, 3.0f}, {1.0f, 0.0f, 7.5f}};
    for (int i = 1; i < 4; ++i) {
      Vec3 p = at + spots[i - 1];
      // Keeps the bots within 8.5 of the centre on both axes: with the human at x = 6, the second
      // spot's 10.5 becomes 8.5.
      p.x = std::clamp(p.x, -8.5f, 8.5f);
      p.z = std::clamp(p.z, -8.5f, 8.5f);
      Seat(i).RespawnAt(p, Seat(i).GetTransform().Rotation());
    }
    Frames(30);
  }
  void KnockOut(int seat) {
    engine::World::Scope scope(world);
    // The knock-out goes through the participant's command source, as a command at the place where
    // it stands; callers run a few frames before looking for the result.
    Seat(seat).Find<ParticipantCommandSource>()->SubmitElimination(Seat(seat).GetTransform().Position());
  }
  testing::AssertionResult Click(std::string_view path) {
    engine::World::Scope scope(world);
    return driver->Click(path);
  }
  engine::UiBox Box(std::string_view path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    // An unknown path or an entity without a rect gives a default box, so the caller's check fails
    // without a null access.
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  bool Shown(std::string_view path) {
    engine::World::Scope scope(world);
    return driver->IsShown(path);
  }
  std::string Text(std::string_view path) {
    engine::World::Scope scope(world);
    return driver->Text(path);
  }
  bool Save(const std::string& screen, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + testsupport::ShotStem(screen, shot) + ".png";
    // The file is written and read back, so the checks see the very picture that is kept. Its size
    // must match the window, or layout boxes would not line up with its pixels.
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
  // Pixels of seat `seat`'s identity colour around where the camera sees it.
  int IdentityPixelsAround(const Picture& picture, int seat) {
    engine::World::Scope scope(world);
    const engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
    const Vec3 p = camera->WorldToScreenPoint(Seat(seat).GetTransform().Position());
    // An 80 × 100 pixel box centred on the projected position. The size is fixed in pixels, so it
    // does not scale with the window.
    const engine::UiBox box{p.x - 40.0f, p.y - 50.0f, 80.0f, 100.0f};
    return CountIn(picture, box, PlainPalette::Accent(seat), 70);
  }
  testing::AssertionResult TidySpectatorScreen() {
    engine::World::Scope scope(world);
    // The first failing check is returned with its own message; the labels are looked at once the
    // controls pass.
    if (auto r = testsupport::ControlsInsideSafeArea(*driver, S::RootName); !r) return r;
    return testsupport::LabelsFitTheirRects(*driver, S::RootName);
  }
};

void ExpectText(const Picture& picture, CameraShot& s, std::string_view path, const engine::Color& color, int least) {
  // Counts pixels within 40 of the text's colour inside its layout box, so a label that is laid
  // out but not drawn fails. The count must exceed `least`, which each caller sets for its text.
  EXPECT_GT(CountIn(picture, s.Box(path), color, 40), least) << "text pixels of " << path;
}

class CameraShots : public testing::TestWithParam<Shot> {};

TEST_P(CameraShots, TheFollowCameraMidShakeStillShowsTheHumansWizardInTheMiddle) {
  CameraShot s(GetParam());
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntilPlaying());
  s.StandBotsInView();
  float offset = 0.0f;
  {
    engine::World::Scope scope(s.world);
    ASSERT_NE(CameraShakeController::Instance(), nullptr);
    CameraShakeController::Instance()->Shake(0.25f, 1.0f);
  }
  // A few frames into the shake, at a moment it has the camera visibly off its smoothed place.
  for (int i = 0; i < 30 && offset < 0.08f; ++i) {
    s.Frames(1);
    engine::World::Scope scope(s.world);
    const auto* follow = s.world.GetScene().FindFirst<ArenaCameraController>();
    offset = engine::Magnitude(follow->GetTransform().Position() - follow->SmoothedPosition());
  }
  EXPECT_GT(offset, 0.08f) << "the camera is shaking";
  Picture picture;
  ASSERT_TRUE(s.Save("camera-shake", picture));
  // 400 of the box's 8000 pixels is 5 %. The bots, standing further off, need just 150 each.
  EXPECT_GT(s.IdentityPixelsAround(picture, 0), 400) << "the human's wizard in its colour where the camera sees it";
  {
    engine::World::Scope scope(s.world);
    const engine::Camera* camera = engine::Camera::MainOf(s.world.GetScene());
    const Vec3 p = camera->WorldToScreenPoint(s.Seat(0).GetTransform().Position());
    // Shake and smoothing may shift the human by 5 % of the width: 64 pixels either side of 640 in
    // the 1280 window.
    EXPECT_NEAR(p.x / float(s.shot.width), 0.5f, 0.05f);
  }
  for (int seat = 1; seat < 4; ++seat) EXPECT_GT(s.IdentityPixelsAround(picture, seat), 150) << "seat " << seat;
  EXPECT_FALSE(s.Shown(S::ChoicePath));
}

TEST_P(CameraShots, TheKnockOutCardDimsTheMatchAndOffersBothWays) {
  CameraShot s(GetParam());
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntilPlaying());
  s.StandBotsInView();
  s.KnockOut(0);
  s.Frames(3);
  ASSERT_TRUE(s.Shown(S::ChoicePath));
  EXPECT_FALSE(s.Shown(S::BarPath));
  Picture picture;
  ASSERT_TRUE(s.Save("spectator-card", picture));
  EXPECT_TRUE(s.TidySpectatorScreen());
  ExpectText(picture, s, S::TitlePath, ProductionUi::Ink, 400);
  ExpectText(picture, s, std::string(S::ChoicePath) + "/Card/Help", ProductionUi::Muted, 100);
  // This counts the button's accent fill, not text, hence the much higher number; the label on it
  // is checked in the background colour.
  ExpectText(picture, s, S::SpectatePath, ProductionUi::Accent, 2000);
  ExpectText(picture, s, std::string(S::SpectatePath) + "/Label", ProductionUi::Background, 100);
  ExpectText(picture, s, std::string(S::ChoiceLeavePath) + "/Label", ProductionUi::Ink, 100);
  // The dim layer reaches into the notch: the corner under it is darker than a lit ground.
  const unsigned char* corner = picture.At(2, 2);
  // The three channels together must stay under 180 of 765. At 2 pixels from the edge, a dim layer
  // cut to the safe area would leave this spot undimmed on the notched shot.
  EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 60) << testsupport::Describe(corner);
}

TEST_P(CameraShots, TheSpectatorBarNamesTheWatchedWizardAtTheBottomInsideTheSafeArea) {
  CameraShot s(GetParam());
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntilPlaying());
  s.StandBotsInView();
  s.KnockOut(0);
  s.Frames(2);
  // The bar is reached through the card's own button, so this also checks that the click closes
  // one and opens the other.
  ASSERT_TRUE(s.Click(S::SpectatePath));
  s.Frames(60);  // the camera glides over to the watched wizard
  ASSERT_TRUE(s.Shown(S::BarPath));
  EXPECT_FALSE(s.Shown(S::ChoicePath));
  Picture picture;
  ASSERT_TRUE(s.Save("spectator-bar", picture));
  EXPECT_TRUE(s.TidySpectatorScreen());
  // rfind from position 0 tests for a prefix. The player's number is left open, as any surviving
  // bot may be the one watched.
  EXPECT_EQ(s.Text(S::WatchingPath).rfind("SPECTATING  PLAYER ", 0), 0u) << s.Text(S::WatchingPath);
  ExpectText(picture, s, S::WatchingPath, ProductionUi::Ink, 150);
  ExpectText(picture, s, std::string(S::BarLeavePath) + "/Label", ProductionUi::Ink, 60);
  const engine::UiBox bar = s.Box(S::BarPath);
  // Boxes are in pixels with y growing upwards, so the 119 canvas units are scaled for each window
  // before comparing; 1.5 pixels allow for rounding.
  EXPECT_NEAR(bar.y + bar.height * 0.5f, 119.0f * engine::Canvas::ScaleFor(s.shot.width, s.shot.height), 1.5f)
      << "119 units above the bottom to its middle";
  const engine::UiBox top = s.Box(MatchHudView::ScoreTextPath);
  // The bar's upper edge has to lie under the score box's lower edge, which is its y.
  EXPECT_LT(bar.y + bar.height, top.y) << "the bar stays below the HUD's round and score box";
  const engine::UiBox menu = s.Box(MatchHudView::PauseButtonPath);
  EXPECT_FALSE(Overlap(bar, menu)) << "the bar leaves the MENU button free";
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraShots, testing::Values(Shot{1280, 720, 0.0f}, Shot{1170, 540, 40.0f}),
                         ShotName);

}  // namespace
}  // namespace game
