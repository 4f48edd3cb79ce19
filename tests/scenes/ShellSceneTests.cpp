// The game's way through its scenes with the real components: "Boot" → "MainMenu" →
// "PrototypeArena" and back, the settings loaded on the way, and what a paused match leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/ApplicationEvents.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/RunningPlatform.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/scenes/BootScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/shell/GameSettings.h"
#include "game/shell/ScreenSleepPolicy.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// The game's three scenes registered as the binary registers them (autoplay: a bot takes the
// human's seat), on a preferences file in a fresh folder.
struct GameWorld {
  // Declared first because members are built in this order: the world's options read the path, the
  // scope and the app need the world. Destruction runs the other way round.
  fs::path prefsFile;
  engine::World world;
  engine::World::Scope scope{world};
  engine::Application app{world};
  // Keeps the measurement to the menu's first build; when a match returns to the menu, a second
  // build leaves the noted value alone.
  bool menuBuilt = false;
  bool settingsSavedBeforeMenu = false;

  // A null text writes no file, so the world starts without stored preferences. A given text is on
  // disk before the world is constructed with its path.
  explicit GameWorld(const std::string& name, const std::string* prefsText = nullptr)
      : prefsFile(PrepareFile(name, prefsText)),
        world(engine::WorldOptions{.prefsPath = prefsFile.string(),
                                   .resourcesDir = ORVELLE_TEST_RESOURCES_DIR,
                                   .logEcho = false}) {
    BootScene::Register(world.Scenes());
    // The real menu, noting what the disk held before it was built.
    world.Scenes().Register(std::string(MainMenuScene::Name), [this](engine::Scene& scene) {
      // A second Prefs opened on the same path answers from the file, not from what the world
      // holds in memory. In the boot test no file existed beforehand, so a Float under this key
      // must have been written on the way to the menu.
      if (!menuBuilt) settingsSavedBeforeMenu = engine::Prefs(prefsFile.string()).KindOf(GameSettings::MusicVolumeKey) ==
                                               engine::PrefKind::Float;
      menuBuilt = true;
      MainMenuScene::Build(scene);
    });
    PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true, .view = false});
    engine::Input::Install(app);
  }

  const std::string& Active() { return world.Scenes().ActiveSceneName(); }
  void Frame() { app.Frame(1.0 / 60.0); }
  // The tap goes in first and the frame follows, so the scene has had its chance to react when
  // this returns.
  void Tap(engine::Key key) {
    world.Slot<engine::Input>().Tap(key);
    Frame();
  }

 private:
  static fs::path PrepareFile(const std::string& name, const std::string* text) {
    // The process id keeps test runs at the same time out of each other's folders; removing the
    // folder first clears what an earlier run with the same name left.
    const fs::path dir = fs::temp_directory_path() / ("orvelle-scenes-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "Preferences.json";
    // The temporary stream closes at the end of the statement, which flushes the bytes before the
    // world opens the file. Binary mode keeps them exactly as given.
    if (text) std::ofstream(file, std::ios::binary) << *text;
    return file;
  }
};

// PLAY → OFFLINE → CHOOSE LOADOUT → START MATCH with the stored (or default) choices.
testing::AssertionResult StartOfflineMatch(testsupport::UiDriver& driver) {
  driver.RunFrames(1);  // the menu builds its screens when it starts
  for (std::string_view path : {MainMenuScene::PlayButtonPath, MainMenuScene::OfflineButtonPath,
                                std::string_view("Canvas/GameModePicker/SafeArea/Continue"),
                                std::string_view("Canvas/LoadoutPicker/SafeArea/Ready")}) {
    // Stops at the first click that fails and hands back its message, so the test reports the
    // button that was missing and not a later consequence.
    if (auto clicked = driver.Click(path); !clicked) return clicked;
  }
  return testing::AssertionSuccess();
}

TEST(ShellScenes, BootOpensTheMainMenuAfterOneFrameWithTheSettingsAlreadySaved) {
  GameWorld w("boot");
  ASSERT_TRUE(w.world.Scenes().Load(BootScene::Name));
  // The scene change takes two frames to show: after the first the active scene is still Boot,
  // after the second it is the menu. The other tests that start from Boot run two frames for this
  // reason.
  w.Frame();
  EXPECT_EQ(w.Active(), "Boot");
  w.Frame();
  EXPECT_EQ(w.Active(), "MainMenu");
  EXPECT_TRUE(w.settingsSavedBeforeMenu);
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
}

TEST(ShellScenes, AGarbledPreferencesFileAtBootIsMovedAsideAndTheGameStartsWithDefaults) {
  // The hex escape ends before the P, which is no hex digit, so the text starts with the single
  // byte 0x89. What follows is no JSON either.
  const std::string garbled = "\x89PNG not a preferences file {{{";
  GameWorld w("garbled", &garbled);
  ASSERT_TRUE(w.world.Scenes().Load(BootScene::Name));
  w.Frame();
  w.Frame();
  ASSERT_EQ(w.Active(), "MainMenu");
  EXPECT_FLOAT_EQ(GameSettings::MasterVolume(), GameSettings::DefaultMasterVolume);
  EXPECT_FLOAT_EQ(GameSettings::SfxVolume(), GameSettings::DefaultSfxVolume);
  EXPECT_TRUE(GameSettings::CameraShakeEnabled());
  std::ifstream aside(w.prefsFile.string() + ".unreadable", std::ios::binary);
  // Compares the moved file byte for byte with what was put in; the empty braces make the
  // end-of-stream iterator.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), {}), garbled);
  // Read anew from the original path: a new file with the default values has taken the place of
  // the unreadable one.
  engine::Prefs fresh(w.prefsFile.string());
  EXPECT_FLOAT_EQ(fresh.GetFloat(GameSettings::MusicVolumeKey), GameSettings::DefaultMusicVolume);
}

TEST(ShellScenes, APausedMatchLeftForTheMenuArrivesRunningWithSoundAndTheSystemSleep) {
  GameWorld w("paused-leave");
  testsupport::UiDriver driver(w.app);
  ASSERT_TRUE(w.world.Scenes().Load(BootScene::Name));
  w.Frame();
  w.Frame();
  ASSERT_EQ(w.Active(), "MainMenu");

  ASSERT_TRUE(StartOfflineMatch(driver));
  // The last click asks for the match; the arena is the active scene after this further frame.
  w.Frame();
  ASSERT_EQ(w.Active(), "PrototypeArena");
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::NeverSleep);
  // Half a second of play at 60 frames a second, so the pause falls into a running match.
  for (int i = 0; i < 30; ++i) w.Frame();

  // What the pause menu does: freeze the match, pause the sound, let the screen sleep.
  RoundManager* round = w.world.GetScene().FindFirst<RoundManager>();
  ASSERT_NE(round, nullptr);
  // The pause is spread over four places. The time scale belongs to the world, which outlives the
  // scene, so a new scene does not by itself start the clock again.
  round->SetPaused(true);
  w.world.GetTime().SetTimeScale(0.0f);
  engine::AudioListener::Current().SetPaused(true);
  ScreenSleepPolicy::UseSystemDefault();
  // Proves that the freeze took hold; without it the check for a scale of 1 after the return would
  // pass even if nothing had been reset.
  ASSERT_EQ(w.world.GetTime().TimeScale(), 0.0f);

  RoundManager::ReturnToMainMenu();
  w.Frame();
  EXPECT_EQ(w.Active(), "MainMenu");
  EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
  // The pause had already set this value, so the check shows that leaving the match does not
  // switch back to keeping the screen awake.
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
  // With a time scale of 0 the two readings would be equal, so a strict increase over one frame is
  // the proof.
  const double before = w.world.GetTime().GameTimeAsDouble();
  w.Frame();
  EXPECT_GT(w.world.GetTime().GameTimeAsDouble(), before);  // the menu's clock runs
}

TEST(ShellScenes, TheMenusQuitButtonSavesTheSettingsAndAsksToQuit) {
  GameWorld w("menu-quit");
  testsupport::UiDriver driver(w.app);
  ASSERT_TRUE(w.world.Scenes().Load(MainMenuScene::Name));
  GameSettings::SetSfxVolume(0.25f);
  // The new volume is still waiting to be written here, which gives the later check of the file
  // its meaning.
  ASSERT_TRUE(GameSettings::HasPendingSave());
  w.Frame();
  w.Tap(engine::Key::Escape);  // the back button quits on Android only
  EXPECT_FALSE(engine::ApplicationEvents::Current().QuitRequested());
  EXPECT_TRUE(driver.Click(MainMenuScene::QuitButtonPath));
  EXPECT_TRUE(engine::ApplicationEvents::Current().QuitRequested());
  EXPECT_FALSE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(engine::Prefs(w.prefsFile.string()).GetFloat(GameSettings::SfxVolumeKey), 0.25f);
  // Quitting is a request to the application; the scene stays as it is.
  EXPECT_EQ(w.Active(), "MainMenu");
}

TEST(ShellScenes, OnAndroidTheBackButtonInTheMenuSavesAndQuits) {
  GameWorld w("menu-back");
  // Set before the menu is loaded, so the scene is built and run as on Android.
  engine::RunningPlatform::Current().SetAndroid(true);
  ASSERT_TRUE(w.world.Scenes().Load(MainMenuScene::Name));
  GameSettings::SetMusicEnabled(false);
  w.Frame();
  w.Tap(engine::Key::Escape);
  EXPECT_TRUE(engine::ApplicationEvents::Current().QuitRequested());
  EXPECT_FALSE(GameSettings::HasPendingSave());
}

TEST(ShellScenes, TheMenuSavesTheSettingsWhenTheAppGoesToTheBackground) {
  GameWorld w("menu-pause");
  ASSERT_TRUE(w.world.Scenes().Load(MainMenuScene::Name));
  w.Frame();
  GameSettings::SetMasterVolume(0.4f);
  // Returning to the foreground is tried first, while a save is pending. In the other order the
  // pause would have written the value already and this call would have nothing to leave alone.
  w.app.NotifyPause(false);
  EXPECT_TRUE(GameSettings::HasPendingSave()) << "coming back saves nothing";
  w.app.NotifyPause(true);
  EXPECT_FALSE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(engine::Prefs(w.prefsFile.string()).GetFloat(GameSettings::MasterVolumeKey), 0.4f);
  EXPECT_FALSE(engine::ApplicationEvents::Current().QuitRequested());
}

TEST(ShellScenes, ClickingThroughTheMenuStartsTheMatch) {
  GameWorld w("menu-play");
  testsupport::UiDriver driver(w.app);
  ASSERT_TRUE(w.world.Scenes().Load(BootScene::Name));
  w.Frame();
  w.Frame();
  ASSERT_EQ(w.Active(), "MainMenu");
  EXPECT_TRUE(StartOfflineMatch(driver));
  w.Frame();
  EXPECT_EQ(w.Active(), "PrototypeArena");
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::NeverSleep);
}

}  // namespace
}  // namespace game
