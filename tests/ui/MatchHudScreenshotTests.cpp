// The offline arena's HUD rendered offscreen over the 3D match (software GL is enough), at a
// desktop window and at a phone in landscape (2340 × 1080 halved) with a 40-pixel notch on the
// left: mid-round, spectating after a knock-out, paused, choosing an upgrade and the match
// result. Saved for review as <build>/screenshots/match-<screen>-<W>x<H>.png and checked from
// the layout: every shown control inside the safe area and clear of every other, every shown
// text inside its box, the spectator bar over none of the HUD, and text pixels where the texts
// are.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/scenes/MatchHudView.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/ui/EliminationSpectatorScreen.h"
#include "game/ui/MatchHUDController.h"
#include "game/ui/ProductionUi.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"
#include "tests/ui/HudUnderSpectatorBar.h"

namespace game {
namespace {

using V = MatchHudView;

using testsupport::Picture;
using testsupport::Load;
using testsupport::Near;
using testsupport::CountIn;
using testsupport::Inside;
using testsupport::Overlap;
using testsupport::SafeBox;
using testsupport::Shot;
using testsupport::ShotName;

// The arena with the human's seat in a window of the shot's size; bots stand still so the
// picture shows what the test set up.
struct ArenaShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;
  Shot shot;

  ArenaShot(const Shot& s, int winsToWin) : shot(s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    driver = std::make_unique<testsupport::UiDriver>(app);
    MatchModeSelection::Select(GameMode::SuddenSkorrun);
    PrototypeArenaScene::Register(world.Scenes(), {});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    Round().roundWinsToWinMatch = winsToWin;
    for (auto* bot : world.GetScene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
  }
  ~ArenaShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  RoundManager& Round() { return *world.GetScene().FindFirst<RoundManager>(); }
  PlayerElimination& Seat(int i) { return *Round().participants[static_cast<std::size_t>(i)].Get(); }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  bool RunUntil(RoundState state) {
    for (int i = 0; i < 60 * 20 && Round().State() != state; ++i) Frames(1);
    return Round().State() == state;
  }
  void Eliminate(int seat) {
    engine::World::Scope scope(world);
    Seat(seat).Find<ParticipantCommandSource>()->SubmitElimination(Seat(seat).GetTransform().Position());
  }
  // The camera follows the human: the quiet bots are stood in front of it on the platform, so
  // every wizard and its overhead bars are in the picture (and inside the layout checks).
  void StandBotsInView() {
    engine::World::Scope scope(world);
    const engine::Vec3 at = Seat(0).GetTransform().Position();
    const engine::Vec3 spots[] = {{-3.0f, 0.0f, 4.0f}, {4.5f, 0.0f, 3.0f}, {1.0f, 0.0f, 7.5f}};
    for (int i = 1; i < 4; ++i) {
      engine::Vec3 p = at + spots[i - 1];
      p.x = std::clamp(p.x, -8.5f, 8.5f);
      p.z = std::clamp(p.z, -8.5f, 8.5f);
      Seat(i).RespawnAt(p, Seat(i).GetTransform().Rotation());
    }
    Frames(2);
  }
  void WinRound(int winner) {
    for (int i = 0; i < 4; ++i) {
      if (i != winner) Eliminate(i);
    }
    Frames(3);
  }
  testing::AssertionResult Click(std::string_view path) {
    engine::World::Scope scope(world);
    return driver->Click(path);
  }
  engine::UiBox Box(std::string_view path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  bool Save(const std::string& name, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
  std::string Name(const char* screen) const {
    return testsupport::ShotStem(std::string("match-") + screen, shot);
  }
};

// Every shown control of the HUD inside the safe area and clear of the others; every shown
// text inside its own box (its last line's bottom not below the box, its caret not past it).
void ExpectTidyLayout(ArenaShot& s) {
  engine::World::Scope scope(s.world);
  const engine::UiBox safe = SafeBox(s.shot);
  EXPECT_TRUE(Inside(s.Box(V::SafeAreaPath), safe) && Inside(safe, s.Box(V::SafeAreaPath)))
      << "the HUD's safe area is the screen's";
  std::vector<std::pair<std::string, engine::UiBox>> controls;
  for (engine::Button* button : s.world.GetScene().FindAll<engine::Button>()) {
    if (!button->Owner().ActiveInHierarchy()) continue;
    const std::string path = testsupport::UiDriver::PathOf(button->Owner());
    const engine::UiBox box = button->Owner().Find<engine::UiRect>()->ScreenBox();
    EXPECT_TRUE(Inside(box, safe)) << path << " leaves the safe area";
    for (const auto& [other, otherBox] : controls) EXPECT_FALSE(Overlap(box, otherBox)) << path << " overlaps " << other;
    controls.emplace_back(path, box);
  }
  EXPECT_FALSE(controls.empty());
  for (engine::Label* label : s.world.GetScene().FindAll<engine::Label>()) {
    if (!label->Owner().ActiveInHierarchy() || label->Text().empty()) continue;
    const std::string path = testsupport::UiDriver::PathOf(label->Owner());
    EXPECT_TRUE(Inside(label->Rect().ScreenBox(), safe)) << path << " leaves the safe area";
    const engine::Vec3 caret = label->CaretAfterText();
    EXPECT_GE(caret.y, -1.0f) << path << " runs out of the bottom of its box: \"" << label->Text() << "\"";
    EXPECT_LE(caret.x, label->Rect().LocalBox().width + 1.0f) << path << " runs out of the side of its box";
  }
}

void ExpectText(const Picture& picture, ArenaShot& s, std::string_view path, const engine::Color& color, int least) {
  EXPECT_GT(CountIn(picture, s.Box(path), color, 40), least) << "text pixels of " << path;
}

class MatchHudShot : public testing::TestWithParam<Shot> {};

TEST_P(MatchHudShot, MidRoundTheTopLinesTheMessageAndMenuAreDrawn) {
  ArenaShot s(GetParam(), 5);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntil(RoundState::Playing));
  s.StandBotsInView();
  {
    engine::World::Scope scope(s.world);
    s.world.GetScene().FindFirst<MatchHUDController>()->SetScores(s.Round().participants, {2, 0, 1, 0}, 4);
  }
  s.Eliminate(3);
  s.Frames(4);
  Picture picture;
  ASSERT_TRUE(s.Save(s.Name("hud"), picture));
  ExpectTidyLayout(s);
  ExpectText(picture, s, V::RoundTextPath, ProductionUi::Muted, 40);
  ExpectText(picture, s, V::ScoreTextPath, {0.32f, 0.78f, 1.0f, 1.0f}, 30);
  ExpectText(picture, s, V::MessageTextPath, ProductionUi::Gold, 200);
  ExpectText(picture, s, V::PauseButtonPath, ProductionUi::Ink, 30);
  // The touch vitals replace the old impact read-out on every platform.
  ExpectText(picture, s, "HUD/SafeArea/LocalVitals/Impact", ProductionUi::Ink, 30);
}

// Knocked out and watching: the spectator bar, the HUD's top box, a knock-out message, the
// vitals and MENU all on screen at once, none covering another.
TEST_P(MatchHudShot, SpectatingTheBarLeavesTheRoundAndScoreBoxAndTheMessageFree) {
  using S = EliminationSpectatorScreen;
  ArenaShot s(GetParam(), 5);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntil(RoundState::Playing));
  s.StandBotsInView();
  s.Eliminate(0);
  s.Frames(3);
  ASSERT_TRUE(s.Click(S::SpectatePath));
  s.Eliminate(3);
  s.Frames(4);
  ASSERT_EQ(s.Round().State(), RoundState::Playing);
  ASSERT_TRUE(s.driver->IsShown(S::BarPath));
  ASSERT_TRUE(s.driver->IsShown(V::MessagePanelPath));
  Picture picture;
  ASSERT_TRUE(s.Save(s.Name("hud-spectating"), picture));
  ExpectTidyLayout(s);
  const engine::UiBox bar = s.Box(S::BarPath);
  const engine::UiBox safe = SafeBox(s.shot);
  EXPECT_TRUE(Inside(bar, safe)) << "the bar leaves the safe area";
  {
    engine::World::Scope scope(s.world);
    for (const std::string& path : testsupport::HudUnderSpectatorBar(s.world.GetScene(), std::string(V::RootName) + "/", bar, safe)) {
      ADD_FAILURE() << "the spectator bar covers " << path;
    }
  }
  ExpectText(picture, s, V::RoundTextPath, ProductionUi::Muted, 40);
  ExpectText(picture, s, V::MessageTextPath, ProductionUi::Gold, 200);
  ExpectText(picture, s, S::WatchingPath, ProductionUi::Ink, 150);
  ExpectText(picture, s, std::string(S::BarLeavePath) + "/Label", ProductionUi::Ink, 60);
}

TEST_P(MatchHudShot, ThePausePanelCoversTheMatch) {
  ArenaShot s(GetParam(), 5);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntil(RoundState::Playing));
  s.StandBotsInView();
  ASSERT_TRUE(s.Click(V::PauseButtonPath));
  s.Frames(2);
  Picture picture;
  ASSERT_TRUE(s.Save(s.Name("pause"), picture));
  ExpectTidyLayout(s);
  ExpectText(picture, s, std::string(V::PausePanelPath) + "/Title", ProductionUi::Accent, 200);
  ExpectText(picture, s, V::ResumeButtonPath, ProductionUi::Background, 100);
  ExpectText(picture, s, V::SettingsButtonPath, ProductionUi::Ink, 100);
  ExpectText(picture, s, V::PauseMainMenuButtonPath, ProductionUi::Ink, 100);
}

TEST_P(MatchHudShot, TheUpgradePanelShowsThreeChoicesWithIcons) {
  ArenaShot s(GetParam(), 5);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntil(RoundState::Playing));
  s.WinRound(1);
  ASSERT_TRUE(s.RunUntil(RoundState::UpgradeSelection));
  s.Frames(2);
  Picture picture;
  ASSERT_TRUE(s.Save(s.Name("upgrade"), picture));
  ExpectTidyLayout(s);
  ExpectText(picture, s, V::UpgradeTitlePath, ProductionUi::Accent, 300);
  for (int i = 0; i < 3; ++i) ExpectText(picture, s, V::ChoicePath(i), ProductionUi::Ink, 300);
}

TEST_P(MatchHudShot, TheMatchResultShowsVictoryScoresAndItsThreeButtons) {
  ArenaShot s(GetParam(), 1);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.RunUntil(RoundState::Playing));
  s.StandBotsInView();
  s.WinRound(0);
  ASSERT_EQ(s.Round().State(), RoundState::MatchOver);
  s.Frames(2);
  Picture picture;
  ASSERT_TRUE(s.Save(s.Name("result"), picture));
  ExpectTidyLayout(s);
  ExpectText(picture, s, V::ResultTitlePath, {0.2f, 0.9f, 1.0f, 1.0f}, 500);
  ExpectText(picture, s, V::MatchWinnerPath, ProductionUi::Ink, 200);
  ExpectText(picture, s, V::FinalScoresPath, ProductionUi::Muted, 100);
  ExpectText(picture, s, V::RematchButtonPath, ProductionUi::Background, 100);
  ExpectText(picture, s, V::ChangeLoadoutButtonPath, ProductionUi::Ink, 100);
}

INSTANTIATE_TEST_SUITE_P(Screens, MatchHudShot, testing::Values(Shot{1280, 720, 0.0f}, Shot{1170, 540, 40.0f}),
                         ShotName);

}  // namespace
}  // namespace game
