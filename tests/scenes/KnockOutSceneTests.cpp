// After a knock-out on the real "PrototypeArena" with the human's seat, driven by clicks
// through the headless UI driver: where the camera starts, the knock-out card only while the
// round is played, the nearest wizard watched and the switch when it falls, the bar's name,
// the way back at the next round, and LEAVE restoring time and loading the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/TextMesh.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/CameraShakeController.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/MatchHudView.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/ui/EliminationSpectatorScreen.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

using engine::Vec3;
using S = EliminationSpectatorScreen;

struct SpectatorArena {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};

  // Bots stand still unless `botsPlay`, so only the test knocks anyone out.
  explicit SpectatorArena(PrototypeArenaScene::Options options = {}, bool botsPlay = false,
                          GameMode mode = GameMode::SuddenSkorrun) {
    MatchModeSelection::Select(mode);
    MainMenuScene::Register(world.Scenes());
    PrototypeArenaScene::Register(world.Scenes(), options);
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    if (!botsPlay) {
      for (auto* bot : Scene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
    }
  }

  engine::Scene& Scene() { return world.GetScene(); }
  RoundManager& Round() { return *Scene().FindFirst<RoundManager>(); }
  PlayerElimination& Seat(int i) { return *Round().participants[static_cast<std::size_t>(i)].Get(); }
  engine::Entity* VisualRoot(int i) { return Seat(i).Owner().FindChild("VisualRoot"); }
  // The text floating over a seat's wizard.
  std::string Plate(int i) {
    engine::Entity* text = Seat(i).Owner().FindChild("VisualRoot/ParticipantLabel/Text");
    auto* mesh = text ? text->Find<engine::TextMesh>() : nullptr;
    return mesh ? mesh->Text() : "(no nameplate)";
  }
  ArenaCameraController& Camera() { return *Scene().FindFirst<ArenaCameraController>(); }
  EliminationSpectatorController& Flow() { return *Scene().FindFirst<EliminationSpectatorController>(); }
  void Frame(int n = 1) { app.RunFrames(n); }
  bool RunUntil(RoundState state, double seconds = 20.0) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0) && Round().State() != state; ++i) Frame();
    return Round().State() == state;
  }
  void KnockOut(int seat) {
    Seat(seat).Find<ParticipantCommandSource>()->SubmitElimination(Seat(seat).GetTransform().Position());
  }
  // Stands the bots at known distances from the human (its own seat stays put).
  void PlaceBots(const Vec3& one, const Vec3& two, const Vec3& three) {
    const Vec3 at = Seat(0).GetTransform().Position();
    Seat(1).RespawnAt(at + one, engine::IdentityRotation());
    Seat(2).RespawnAt(at + two, engine::IdentityRotation());
    Seat(3).RespawnAt(at + three, engine::IdentityRotation());
    Frame();
  }
};

TEST(KnockOutScene, TheCameraStartsBehindTheHumansWizardOrSeatZerosUnderAutoplay) {
  for (const bool autoplay : {false, true}) {
    SpectatorArena w({.autoplay = autoplay});
    ASSERT_NE(w.VisualRoot(0), nullptr);
    EXPECT_EQ(w.Camera().Target(), w.VisualRoot(0)) << "autoplay " << autoplay;
    const Vec3 expected = w.VisualRoot(0)->GetTransform().Position() + w.Camera().offset;
    const engine::Camera* camera = engine::Camera::MainOf(w.Scene());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(&camera->Owner(), &w.Camera().Owner());
    EXPECT_LT(engine::Magnitude(camera->GetTransform().Position() - expected), 1e-3f) << "no glide in from elsewhere";
    EXPECT_EQ(w.Camera().shakeController.Get(), CameraShakeController::Instance());
    ASSERT_TRUE(w.RunUntil(RoundState::Playing));
    // Through the intro and into play the wizard stays in the middle of the picture.
    const Vec3 seen = camera->WorldToScreenPoint(w.VisualRoot(0)->GetTransform().Position());
    const engine::Screen& screen = w.world.Slot<engine::Screen>();
    EXPECT_NEAR(seen.x / float(screen.Width()), 0.5f, 0.05f);
    EXPECT_GT(seen.y / float(screen.Height()), 0.2f);
    EXPECT_LT(seen.y / float(screen.Height()), 0.6f);
  }
}

// A minute of a bot match from the human's seat at a phone's shape: whenever the camera follows
// that wizard, knockbacks, blinks and shakes included, it stays near the middle of the picture
// (the follow lags, the look does not).
TEST(KnockOutScene, ThroughAMinuteOfPlayTheFollowedWizardStaysWellInView) {
  SpectatorArena w({.autoplay = true}, /*botsPlay=*/true, GameMode::OrvelleSurvival);
  w.world.Slot<engine::Screen>().SetSize(1170, 540);
  const engine::Camera* camera = engine::Camera::MainOf(w.Scene());
  float worstX = 0.0f, worstY = 0.0f;
  int followed = 0;
  for (int frame = 0; frame < 3600; ++frame) {
    w.Frame();
    if (w.Seat(0).IsEliminated() || w.Camera().Target() != w.VisualRoot(0)) continue;
    const Vec3 p = camera->WorldToScreenPoint(w.VisualRoot(0)->GetTransform().Position());
    worstX = std::max(worstX, std::fabs(p.x / 1170.0f - 0.5f));
    worstY = std::max(worstY, std::fabs(p.y / 540.0f - 0.45f));
    ++followed;
  }
  EXPECT_GT(followed, 600);
  EXPECT_LT(worstX, 0.3f) << "at most this far from the middle, across";
  EXPECT_LT(worstY, 0.35f) << "and up or down";
  std::printf("followed %d frames; worst offset from the middle %.3f across, %.3f up or down\n", followed, worstX,
              worstY);
}

TEST(KnockOutScene, AKnockOutInPlayOffersTheCardThenWatchesTheNearestAndSwitchesWhenItFalls) {
  SpectatorArena w;
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.PlaceBots({6, 0, 0}, {0, 0, 9}, {-3, 0, 0});
  EXPECT_FALSE(w.driver.IsShown(S::ChoicePath));

  w.KnockOut(0);
  w.Frame();
  ASSERT_TRUE(w.driver.IsShown(S::ChoicePath));
  EXPECT_EQ(w.driver.Text(S::TitlePath), "YOU WERE KNOCKED OUT");
  EXPECT_EQ(w.driver.Text(S::SpectatePath), "SPECTATE MATCH");
  EXPECT_EQ(w.driver.Text(S::ChoiceLeavePath), "LEAVE MATCH");
  EXPECT_FALSE(w.driver.IsShown(S::BarPath));
  EXPECT_EQ(w.Camera().Target(), w.VisualRoot(3)) << "Bot 3 stands nearest";

  ASSERT_TRUE(w.driver.Click(S::SpectatePath));
  EXPECT_FALSE(w.driver.IsShown(S::ChoicePath));
  ASSERT_TRUE(w.driver.IsShown(S::BarPath));
  EXPECT_EQ(w.driver.Text(S::WatchingPath), "SPECTATING  PLAYER 4");

  // Bot 3 falls: the same frame the camera turns to the wizard nearest to where it stood.
  w.KnockOut(3);
  w.Frame();
  EXPECT_EQ(w.Camera().Target(), w.VisualRoot(1));
  EXPECT_EQ(w.driver.Text(S::WatchingPath), "SPECTATING  PLAYER 2");
  // The camera glides there and keeps the watched wizard in the middle of the picture.
  w.Frame(90);
  const engine::Camera* camera = engine::Camera::MainOf(w.Scene());
  const Vec3 seen = camera->WorldToScreenPoint(w.VisualRoot(1)->GetTransform().Position());
  EXPECT_NEAR(seen.x / float(w.world.Slot<engine::Screen>().Width()), 0.5f, 0.05f);
}

// Offline the bar and the plate over the watched bot's head give the same name, whichever bot
// is watched as the others fall.
TEST(KnockOutScene, TheBarNamesEachWatchedBotAsItsNameplateDoes) {
  SpectatorArena w;
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.PlaceBots({-3, 0, 0}, {6, 0, 0}, {0, 0, 9});
  EXPECT_EQ(w.Plate(0), "YOU");
  w.KnockOut(0);
  w.Frame();
  ASSERT_TRUE(w.driver.Click(S::SpectatePath));
  // The last one standing would end the round, so two of the three are enough.
  for (const int watched : {1, 2}) {
    ASSERT_EQ(w.Camera().Target(), w.VisualRoot(watched));
    EXPECT_EQ(w.Plate(watched), "PLAYER " + std::to_string(watched + 1));
    EXPECT_EQ(w.driver.Text(S::WatchingPath), "SPECTATING  " + w.Plate(watched)) << "watching seat " << watched;
    w.KnockOut(watched);
    w.Frame();
  }
}

TEST(KnockOutScene, WhenEveryoneElseFallsAtOnceTheBarReadsArenaAndTheCameraHoldsStill) {
  SpectatorArena w;
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.KnockOut(0);
  w.Frame();
  ASSERT_TRUE(w.driver.Click(S::SpectatePath));
  w.KnockOut(1);
  w.KnockOut(2);
  w.KnockOut(3);
  // A frame too short for the physics step that resolves the round: still played, nobody left.
  w.app.Frame(1e-4);
  ASSERT_EQ(w.Round().State(), RoundState::Playing);
  EXPECT_EQ(w.driver.Text(S::WatchingPath), "SPECTATING  ARENA");
  EXPECT_EQ(w.Camera().Target(), nullptr);
  const Vec3 place = w.Camera().GetTransform().Position();
  w.Frame(3);
  EXPECT_NE(w.Round().State(), RoundState::Playing) << "a draw";
  EXPECT_FALSE(w.driver.IsShown(S::BarPath));
  EXPECT_EQ(w.Camera().GetTransform().Position(), place);
}

TEST(KnockOutScene, LeaveOnTheBarRestoresTimeEvenFromThePauseAndLoadsTheMainMenu) {
  SpectatorArena w;
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.KnockOut(0);
  w.Frame();
  ASSERT_TRUE(w.driver.Click(S::SpectatePath));
  ASSERT_TRUE(w.driver.Click(MatchHudView::PauseButtonPath));
  ASSERT_EQ(w.world.GetTime().TimeScale(), 0.0f);
  ASSERT_TRUE(w.driver.Click(S::BarLeavePath));
  w.Frame();
  EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
  EXPECT_EQ(w.world.Scenes().ActiveSceneName(), "MainMenu");
}

TEST(KnockOutScene, LeaveOnTheCardLoadsTheMainMenu) {
  SpectatorArena w;
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.KnockOut(0);
  w.Frame();
  ASSERT_TRUE(w.driver.Click(S::ChoiceLeavePath));
  w.Frame();
  EXPECT_EQ(w.world.Scenes().ActiveSceneName(), "MainMenu");
}

TEST(KnockOutScene, TheCardGoesWhenTheRoundEndsAndTheNextRoundBringsTheCameraBack) {
  SpectatorArena w;
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  w.KnockOut(0);
  w.Frame();
  ASSERT_TRUE(w.driver.IsShown(S::ChoicePath));
  w.KnockOut(1);
  w.KnockOut(2);
  w.Frame(3);
  ASSERT_NE(w.Round().State(), RoundState::Playing);
  EXPECT_FALSE(w.driver.IsShown(S::ChoicePath));
  EXPECT_FALSE(w.driver.IsShown(S::BarPath));

  ASSERT_TRUE(w.RunUntil(RoundState::UpgradeSelection));
  ASSERT_TRUE(w.driver.Click(MatchHudView::ChoicePath(0)));
  ASSERT_TRUE(w.RunUntil(RoundState::Playing));
  EXPECT_FALSE(w.Seat(0).IsEliminated());
  EXPECT_FALSE(w.driver.IsShown(S::ChoicePath));
  EXPECT_FALSE(w.driver.IsShown(S::BarPath));
  EXPECT_EQ(w.Camera().Target(), w.VisualRoot(0));
  EXPECT_EQ(w.Flow().ViewedParticipant(), nullptr);
}

TEST(KnockOutScene, KnockedOutDuringTheIntroNoCardIsShown) {
  SpectatorArena w;
  ASSERT_NE(w.Round().State(), RoundState::Playing);
  w.Seat(0).ApplyAuthoritativeElimination();
  w.Frame(3);
  EXPECT_FALSE(w.driver.IsShown(S::ChoicePath));
  EXPECT_FALSE(w.Flow().ChoiceVisible());
}

}  // namespace
}  // namespace game
