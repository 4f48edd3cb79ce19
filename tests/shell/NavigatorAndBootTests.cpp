// The scene navigator, the sleep policy, the menu-return record and the bootstrap, on small
// stand-in scenes (the game's own scenes are tested with the scenes).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ApplicationSettings.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Prefs.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "game/shell/GameBootstrap.h"
#include "game/shell/GameSettings.h"
#include "game/shell/MenuReturnIntent.h"
#include "game/shell/SceneNavigator.h"
#include "game/shell/ScreenSleepPolicy.h"
#include "ShellTestWorld.h"

namespace game {
namespace {

using engine::SleepTimeout;
using test::ShellWorld;

// Checks how the shell moves between scenes, using registered scenes that build nothing or little.
// The navigation tests first put the world into the state of a paused match and then look at time
// scale, audio pause, sleep timeout and active scene together, after both an accepted and a
// refused request. The boot tests step the world frame by frame, because the order of loading
// settings and opening the menu is what they verify.
void RegisterEmpty(engine::World& world, std::string_view name) {
  world.Scenes().Register(std::string(name), [](engine::Scene&) {});
}

// What a paused match leaves behind.
void Freeze(engine::World& world, SleepTimeout sleep) {
  world.GetTime().SetTimeScale(0.0f);
  engine::AudioListener::Current().SetPaused(true);
  engine::Screen::Current().SetSleepTimeout(sleep);
}

struct NavigationCase {
  const char* name;
  bool (*go)();
  // The expected name is spelled out in the table, while the scenes are registered through the
  // SceneNavigator constants, so a changed constant makes the test fail.
  std::string_view scene;
  SleepTimeout sleep;
};

TEST(SceneNavigator, EveryOperationRestoresTimeAndAudioSetsSleepAndLoadsItsScene) {
  const NavigationCase cases[] = {
      {"LoadMainMenu", &SceneNavigator::LoadMainMenu, "MainMenu", SleepTimeout::SystemSetting},
      {"StartMatch", &SceneNavigator::StartMatch, "PrototypeArena", SleepTimeout::NeverSleep},
      {"RestartMatch", &SceneNavigator::RestartMatch, "PrototypeArena", SleepTimeout::NeverSleep},
      {"StartNetworkPrototype", &SceneNavigator::StartNetworkPrototype, "NetworkPrototypeArena",
       SleepTimeout::NeverSleep},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShellWorld w;
    for (auto name : {SceneNavigator::MainMenuSceneName, SceneNavigator::MatchSceneName,
                      SceneNavigator::NetworkPrototypeSceneName, std::string_view("Elsewhere")}) {
      RegisterEmpty(w.world, name);
    }
    // Starting from a scene that is no target means every operation, LoadMainMenu included, has to
    // change the active scene.
    w.world.Scenes().Load("Elsewhere");
    // The opposite of the expected timeout, so an operation that leaves the timeout alone fails.
    const SleepTimeout other =
        c.sleep == SleepTimeout::NeverSleep ? SleepTimeout::SystemSetting : SleepTimeout::NeverSleep;
    Freeze(w.world, other);

    EXPECT_TRUE(c.go());
    // No frame runs in between: the new scene must be active as soon as the call returns.
    EXPECT_EQ(w.world.Scenes().ActiveSceneName(), c.scene);
    EXPECT_EQ(w.world.GetTime().TimeScale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::Current().IsPaused());
    EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), c.sleep);
    EXPECT_TRUE(w.errors.empty());
  }
}

TEST(SceneNavigator, AnUnregisteredSceneIsRefusedBeforeAnythingChanges) {
  ShellWorld w;
  // The network scene is left unregistered, which is what makes the request below fail.
  RegisterEmpty(w.world, "MainMenu");
  w.world.Scenes().Load("MainMenu");
  Freeze(w.world, SleepTimeout::SystemSetting);

  EXPECT_FALSE(SceneNavigator::StartNetworkPrototype());
  // A frame passes before the checks, so that a load or reset put off until later would show as
  // well.
  w.Frame();
  EXPECT_EQ(w.world.Scenes().ActiveSceneName(), "MainMenu");
  // The match stays frozen: had the time scale or audio been restored before the scene was looked
  // up, a refused request would leave a paused match running.
  EXPECT_EQ(w.world.GetTime().TimeScale(), 0.0f);
  EXPECT_TRUE(engine::AudioListener::Current().IsPaused());
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), SleepTimeout::SystemSetting);
  ASSERT_EQ(w.errors.size(), 1u);
  EXPECT_NE(w.errors[0].find("\"NetworkPrototypeArena\""), std::string::npos) << w.errors[0];
}

TEST(ScreenSleepPolicy, SwitchesTheScreensTimeout) {
  ShellWorld w;
  ScreenSleepPolicy::KeepAwakeDuringMatch();
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), SleepTimeout::NeverSleep);
  ScreenSleepPolicy::UseSystemDefault();
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), SleepTimeout::SystemSetting);
}

// The record holds a single action. Set overwrites it and Consume empties it, so after Loadout and
// QuickPlay the first Consume gives QuickPlay and the second None, not the earlier Loadout.
TEST(MenuReturnIntent, IsConsumedOnceAndSurvivesASceneLoad) {
  ShellWorld w;
  RegisterEmpty(w.world, "MainMenu");
  EXPECT_EQ(MenuReturnIntent::Consume(), MenuReturnAction::None);
  MenuReturnIntent::Set(MenuReturnAction::Loadout);
  MenuReturnIntent::Set(MenuReturnAction::QuickPlay);  // the later one wins
  SceneNavigator::LoadMainMenu();
  EXPECT_EQ(MenuReturnIntent::Consume(), MenuReturnAction::QuickPlay);
  EXPECT_EQ(MenuReturnIntent::Consume(), MenuReturnAction::None);
}

// "Boot" with the bootstrap, and a menu that notes what it found when it was built.
struct BootWorld : ShellWorld {
  bool menuBuilt = false;
  bool settingsReadyAtMenu = false;
  // Tells something only when no prefsText is given; with one, the file exists from the start.
  bool savedBeforeMenu = false;

  explicit BootWorld(const std::string& name, const std::string* prefsText = nullptr) : ShellWorld(name, prefsText) {
    world.Scenes().Register("Boot", [](engine::Scene& scene) { scene.CreateEntity("Boot").Add<GameBootstrap>(); });
    // The builder keeps this and fills the three flags at the moment the menu is built, so a
    // BootWorld must stay in place while its scenes can still load.
    world.Scenes().Register("MainMenu", [this](engine::Scene&) {
      menuBuilt = true;
      settingsReadyAtMenu = GameSettings::IsInitialized();
      savedBeforeMenu = test::fs::exists(prefsFile);
    });
    // Both values differ from what the bootstrap must set, 60 frames and the system's timeout, so
    // the test can see that it did.
    engine::ApplicationSettings::Current().targetFrameRate = 30;
    engine::Screen::Current().SetSleepTimeout(SleepTimeout::NeverSleep);
    // Loaded last: both scenes must be registered and the two values above in place before the
    // bootstrap can run.
    world.Scenes().Load("Boot");
  }
};

TEST(GameBootstrap, LoadsTheSettingsThenOpensTheMainMenuAFrameLater) {
  BootWorld w("boot");
  // The first frame loads the settings and applies frame rate and sleep timeout, but Boot stays
  // active; the second opens the menu.
  w.Frame();
  EXPECT_EQ(w.world.Scenes().ActiveSceneName(), "Boot");
  EXPECT_TRUE(GameSettings::IsInitialized());
  EXPECT_EQ(engine::ApplicationSettings::Current().targetFrameRate, 60);
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), SleepTimeout::SystemSetting);
  EXPECT_FALSE(w.menuBuilt);

  w.Frame();
  EXPECT_EQ(w.world.Scenes().ActiveSceneName(), "MainMenu");
  EXPECT_TRUE(w.settingsReadyAtMenu);
  EXPECT_TRUE(w.savedBeforeMenu);
  // One more frame shows that the menu stays and the bootstrap does not start anything again.
  w.Frame();
  EXPECT_EQ(w.world.Scenes().ActiveSceneName(), "MainMenu");
}

TEST(GameBootstrap, AGarbledPreferencesFileIsMovedAsideAndTheGameStartsWithDefaults) {
  // The doubled comma, the control character and the missing brace make the whole text unparsable,
  // so even the legible 0.3 is not kept and the master volume starts at 1.0.
  const std::string garbled = "{\"OrvelleSkorrun.MasterVolume\": 0.3,, \x01";
  BootWorld w("boot-garbled", &garbled);
  w.Frame();
  w.Frame();
  EXPECT_EQ(w.world.Scenes().ActiveSceneName(), "MainMenu");
  EXPECT_FLOAT_EQ(GameSettings::MasterVolume(), 1.0f);
  EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 0.55f);
  // The old text must survive byte for byte under the new name, since the defaults are now saved
  // at the original path.
  EXPECT_EQ(test::ReadText(w.prefsFile.string() + ".unreadable"), garbled);
  // Read by a fresh Prefs object, which shows that the replacement file is valid and holds each
  // value in its proper kind.
  engine::Prefs saved(w.prefsFile.string());
  EXPECT_EQ(saved.KindOf(GameSettings::MasterVolumeKey), engine::PrefKind::Float);
  EXPECT_FLOAT_EQ(saved.GetFloat(GameSettings::SfxVolumeKey), 0.8f);
  EXPECT_EQ(saved.GetInt(GameSettings::HapticsEnabledKey), 1);
  EXPECT_FALSE(test::fs::exists(w.prefsFile.string() + ".tmp"));  // saved by rename, nothing left over
}

}  // namespace
}  // namespace game
