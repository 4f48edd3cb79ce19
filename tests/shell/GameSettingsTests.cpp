// The settings store: first start, repairs in one load, effective changes, saving and the
// quitting event.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/ApplicationEvents.h"
#include "engine/core/Prefs.h"
#include "game/shell/GameSettings.h"
#include "ShellTestWorld.h"

namespace game {
namespace {

using test::ShellWorld;
using Kind = engine::PrefKind;

// Exercises the static GameSettings calls against a ShellWorld, whose preferences file can be
// seeded with text before the first load. Most tests compare three places: what the getters
// return, what the world's Prefs hold in memory, and what the file on disk contains. A setter
// changes the first two and leaves a pending save; Commit, a reset or the quitting event carries
// it to disk. A file that cannot be parsed comes back from OnDisk as a discarded value instead of
// an exception.
nlohmann::json OnDisk(const test::fs::path& file) {
  return nlohmann::json::parse(test::ReadText(file), nullptr, false);
}

TEST(GameSettings, FirstStartWritesTheSixDefaultsAndSavesOnce) {
  ShellWorld w("first-start");
  ASSERT_FALSE(test::fs::exists(w.prefsFile));
  GameSettings::EnsureInitialized();

  const nlohmann::json saved = OnDisk(w.prefsFile);
  ASSERT_TRUE(saved.is_object());
  EXPECT_EQ(saved.size(), 6u);
  EXPECT_FLOAT_EQ(saved.at(std::string(GameSettings::MasterVolumeKey)).get<float>(), 1.0f);
  EXPECT_FLOAT_EQ(saved.at(std::string(GameSettings::SfxVolumeKey)).get<float>(), 0.8f);
  EXPECT_FLOAT_EQ(saved.at(std::string(GameSettings::MusicVolumeKey)).get<float>(), 0.55f);
  // Switches are stored as the whole number 1, not as a JSON true, which would not compare equal
  // to 1.
  for (auto key : {GameSettings::MusicEnabledKey, GameSettings::HapticsEnabledKey, GameSettings::CameraShakeEnabledKey}) {
    EXPECT_EQ(saved.at(std::string(key)), 1) << key;
  }
  EXPECT_TRUE(GameSettings::IsInitialized());
  EXPECT_FALSE(GameSettings::HasPendingSave());

  // Later reads come from memory: nothing is saved again.
  test::fs::remove(w.prefsFile);
  GameSettings::EnsureInitialized();
  EXPECT_FLOAT_EQ(GameSettings::SfxVolume(), 0.8f);
  GameSettings::Commit();
  EXPECT_FALSE(test::fs::exists(w.prefsFile));
}

// One damaged (or healthy) stored value among five healthy ones.
struct RepairCase {
  // Becomes part of the gtest name and of the ShellWorld's name, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::string_view key;
  const char* storedJson;  // as it stands in the file
  float readAs;            // volume, or 1/0 for a switch
  bool rewritten;          // the load saves the file again
};

class GameSettingsRepair : public ::testing::TestWithParam<RepairCase> {};

// Starts from a healthy file, replaces or removes one key, loads once, and then checks the value
// in memory, whether the file changed, and what a second reader finds in it.
TEST_P(GameSettingsRepair, IsRepairedInTheSameLoadAndWrittenBackInItsKind) {
  const RepairCase& c = GetParam();
  nlohmann::json file = {{GameSettings::MasterVolumeKey, 0.9f}, {GameSettings::SfxVolumeKey, 0.7f},
                         {GameSettings::MusicVolumeKey, 0.6f},  {GameSettings::MusicEnabledKey, 1},
                         {GameSettings::HapticsEnabledKey, 0},  {GameSettings::CameraShakeEnabledKey, 1}};
  // The word missing is not valid JSON, so it cannot be mistaken for a stored value.
  if (std::string_view(c.storedJson) == "missing") {
    file.erase(std::string(c.key));
  } else {
    file[std::string(c.key)] = nlohmann::json::parse(c.storedJson);
  }
  // Kept as the exact text, because the file is later compared with it character by character to
  // see whether the load saved.
  const std::string text = file.dump();
  ShellWorld w(std::string("repair-") + c.name, &text);
  GameSettings::EnsureInitialized();

  const bool isVolume = c.key == GameSettings::MasterVolumeKey || c.key == GameSettings::SfxVolumeKey ||
                        c.key == GameSettings::MusicVolumeKey;
  // Each key is read through its own getter. The last branch takes whatever key is left, so a
  // seventh setting needs a branch of its own here and, if it is a volume, a place in isVolume.
  const float read = c.key == GameSettings::MasterVolumeKey  ? GameSettings::MasterVolume()
                     : c.key == GameSettings::SfxVolumeKey   ? GameSettings::SfxVolume()
                     : c.key == GameSettings::MusicVolumeKey ? GameSettings::MusicVolume()
                     : c.key == GameSettings::MusicEnabledKey ? float(GameSettings::MusicEnabled())
                     : c.key == GameSettings::HapticsEnabledKey ? float(GameSettings::HapticsEnabled())
                                                                : float(GameSettings::CameraShakeEnabled());
  EXPECT_FLOAT_EQ(read, c.readAs);
  EXPECT_EQ(test::ReadText(w.prefsFile) != text, c.rewritten);

  // What the next start finds: the repaired value, in its right kind.
  engine::Prefs reread(w.prefsFile.string());
  if (isVolume) {
    EXPECT_EQ(reread.KindOf(c.key), Kind::Float);
    // The fallback -1 lies outside the range of volumes and switches, so a key missing from the
    // file cannot pass for a repaired one.
    EXPECT_FLOAT_EQ(reread.GetFloat(c.key, -1.0f), c.readAs);
  } else {
    EXPECT_EQ(reread.KindOf(c.key), Kind::Int);
    EXPECT_EQ(reread.GetInt(c.key, -1), int(c.readAs));
  }
  EXPECT_FALSE(GameSettings::HasPendingSave());
  // The repair must also be saved: a store still dirty would mean that the file lags behind
  // memory.
  EXPECT_FALSE(w.world.GetPrefs().Dirty());
}

// Finite volumes are clamped: 1.7 and 3 become 1.0, -0.2 becomes 0.0. Null, text, a missing key or
// a number too large for a float takes the default of its key: 1e39 exceeds the float limit of
// about 3.4e38 and gives 0.55, where clamping would give 1.0. Kind counts as well as value: a
// volume stored as whole 0 keeps its value but is rewritten as a float, while 0.0 for a switch is
// not read as off but gives 1. Switch values 2 and -1 read as on and are rewritten as 1.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, GameSettingsRepair,
    ::testing::Values(RepairCase{"Healthy", GameSettings::MasterVolumeKey, "0.25", 0.25f, false},
                      RepairCase{"AboveOne", GameSettings::MasterVolumeKey, "1.7", 1.0f, true},
                      RepairCase{"BelowZero", GameSettings::MasterVolumeKey, "-0.2", 0.0f, true},
                      // A non-finite float reaches the file as null, or as a number no float holds.
                      RepairCase{"NaNAsNull", GameSettings::MusicVolumeKey, "null", 0.55f, true},
                      RepairCase{"Infinite", GameSettings::MusicVolumeKey, "1e39", 0.55f, true},
                      RepairCase{"MissingMusic", GameSettings::MusicVolumeKey, "missing", 0.55f, true},
                      RepairCase{"TextForVolume", GameSettings::SfxVolumeKey, "\"loud\"", 0.8f, true},
                      RepairCase{"WholeNumberVolume", GameSettings::SfxVolumeKey, "0", 0.0f, true},
                      RepairCase{"WholeNumberAboveOne", GameSettings::SfxVolumeKey, "3", 1.0f, true},
                      RepairCase{"SwitchTwo", GameSettings::MusicEnabledKey, "2", 1.0f, true},
                      RepairCase{"SwitchMinusOne", GameSettings::MusicEnabledKey, "-1", 1.0f, true},
                      RepairCase{"SwitchOff", GameSettings::MusicEnabledKey, "0", 0.0f, false},
                      RepairCase{"FloatForSwitch", GameSettings::HapticsEnabledKey, "0.0", 1.0f, true},
                      RepairCase{"TextForSwitch", GameSettings::CameraShakeEnabledKey, "\"yes\"", 1.0f, true},
                      RepairCase{"MissingSwitch", GameSettings::CameraShakeEnabledKey, "missing", 1.0f, true}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

// Changed fires when the stored value really differs, and a save happens on Commit only if such a
// change is waiting. The counter runs through the whole test, so the later expectations include
// the earlier changes.
TEST(GameSettings, OneChangedPerEffectiveChangeAndOneSavePerCommit) {
  ShellWorld w("changes");
  GameSettings::EnsureInitialized();
  int changed = 0;
  GameSettings::Changed().Subscribe([&] { ++changed; });

  GameSettings::SetSfxVolume(0.5f);
  GameSettings::SetSfxVolume(0.5f);
  // Floats just above 0.5 lie about 6e-8 apart, so adding 1e-8 rounds back to exactly 0.5 and
  // there is nothing to announce.
  GameSettings::SetSfxVolume(0.5f + 1e-8f);  // within rounding of the stored value
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(w.world.GetPrefs().GetFloat(GameSettings::SfxVolumeKey), 0.5f);  // written at once
  EXPECT_FLOAT_EQ(OnDisk(w.prefsFile).at(std::string(GameSettings::SfxVolumeKey)).get<float>(), 0.8f);  // not saved

  GameSettings::Commit();
  EXPECT_FALSE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(OnDisk(w.prefsFile).at(std::string(GameSettings::SfxVolumeKey)).get<float>(), 0.5f);
  test::fs::remove(w.prefsFile);
  GameSettings::Commit();  // nothing waiting: no save
  EXPECT_FALSE(test::fs::exists(w.prefsFile));

  GameSettings::SetMasterVolume(1.5f);  // clamped to 1.0, which it already is
  GameSettings::SetMusicEnabled(true);  // already on
  EXPECT_EQ(changed, 1);
  EXPECT_FALSE(GameSettings::HasPendingSave());

  GameSettings::SetHapticsEnabled(false);
  EXPECT_EQ(changed, 2);
  // The fallback -1 tells a switch stored as 0 from one that was not stored at all.
  EXPECT_EQ(w.world.GetPrefs().GetInt(GameSettings::HapticsEnabledKey, -1), 0);
}

// No EnsureInitialized here: the setters must work as the first call in a world.
TEST(GameSettings, SettersSanitiseToEachKeysDefault) {
  ShellWorld w;
  // Each volume is first moved off its default; otherwise a setter that simply ignored NaN would
  // pass too.
  GameSettings::SetMasterVolume(0.3f);
  GameSettings::SetSfxVolume(0.2f);
  GameSettings::SetMusicVolume(0.1f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  GameSettings::SetMasterVolume(nan);
  // Infinity gives the default 0.8 and is not clamped to 1.0, whereas the finite -4 further down
  // is clamped to 0.0.
  GameSettings::SetSfxVolume(std::numeric_limits<float>::infinity());
  GameSettings::SetMusicVolume(nan);
  EXPECT_FLOAT_EQ(GameSettings::MasterVolume(), 1.0f);
  EXPECT_FLOAT_EQ(GameSettings::SfxVolume(), 0.8f);
  EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 0.55f);
  GameSettings::SetMusicVolume(-4.0f);
  EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 0.0f);
}

TEST(GameSettings, EffectiveVolumes) {
  ShellWorld w;
  GameSettings::SetMasterVolume(0.5f);
  GameSettings::SetSfxVolume(0.5f);
  GameSettings::SetMusicVolume(0.8f);
  EXPECT_FLOAT_EQ(GameSettings::EffectiveSfxVolume(), 0.25f);
  EXPECT_FLOAT_EQ(GameSettings::EffectiveMusicVolume(), 0.4f);
  GameSettings::SetMusicEnabled(false);
  EXPECT_FLOAT_EQ(GameSettings::EffectiveMusicVolume(), 0.0f);
  EXPECT_FLOAT_EQ(GameSettings::EffectiveSfxVolume(), 0.25f);
}

TEST(GameSettings, ResetToDefaultsWritesSavesAndAnnouncesOnce) {
  // Two of the six keys are present, both away from their defaults, so the reset has to change
  // these and add the other four.
  const std::string stored = R"({"OrvelleSkorrun.MasterVolume": 0.2, "OrvelleSkorrun.MusicEnabled": 0})";
  ShellWorld w("reset", &stored);
  int changed = 0;
  GameSettings::Changed().Subscribe([&] { ++changed; });
  GameSettings::ResetToDefaults();
  // Volume and switch both change, yet subscribers hear of the reset once, not once for each key.
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(GameSettings::IsInitialized());
  EXPECT_FALSE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(GameSettings::MasterVolume(), 1.0f);
  EXPECT_TRUE(GameSettings::MusicEnabled());
  const nlohmann::json saved = OnDisk(w.prefsFile);
  EXPECT_EQ(saved.size(), 6u);
  EXPECT_FLOAT_EQ(saved.at(std::string(GameSettings::MasterVolumeKey)).get<float>(), 1.0f);
  EXPECT_EQ(saved.at(std::string(GameSettings::MusicEnabledKey)), 1);
}

// EnsureInitialized and ResetToDefaults each register Commit with Quitting; either way it is
// there once, and a change never committed reaches the disk when the application quits.
TEST(GameSettings, CommitIsRegisteredWithQuittingOnce) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*initialise)();
  };
  for (const Case& c : {Case{"ensure", [] { GameSettings::EnsureInitialized(); }},
                        Case{"reset", [] { GameSettings::ResetToDefaults(); }}}) {
    SCOPED_TRACE(c.name);
    ShellWorld w(std::string("quit-") + c.name);
    c.initialise();
    // Both calls are repeated after the first one, so each case runs three registrations and must
    // still end with a count of 1.
    GameSettings::ResetToDefaults();
    GameSettings::EnsureInitialized();
    EXPECT_EQ(engine::ApplicationEvents::Current().Quitting.Count(), 1u);

    GameSettings::SetMusicVolume(0.3f);
    // Checked first, because without a pending change the quit below would prove nothing.
    ASSERT_TRUE(GameSettings::HasPendingSave());
    w.app.NotifyQuit();
    EXPECT_FALSE(GameSettings::HasPendingSave());
    EXPECT_FLOAT_EQ(OnDisk(w.prefsFile).at(std::string(GameSettings::MusicVolumeKey)).get<float>(), 0.3f);
  }
}

TEST(GameSettings, AFailedSaveKeepsTheChangeWaitingForTheNextCommit) {
  const auto dir = test::FreshDir("blocked");
  // The preferences path runs through this ordinary file as if it were a folder, so the save
  // cannot create its target.
  test::WriteText(dir / "blocker", "a file where the folder should be");
  engine::World world(engine::WorldOptions{.prefsPath = (dir / "blocker" / "Preferences.json").string(),
                                           .logEcho = false});
  // Makes this world the current one, which the static GameSettings calls work on; it has to live
  // as long as they are used.
  engine::World::Scope scope(world);
  GameSettings::SetMusicVolume(0.2f);
  GameSettings::Commit();
  // A failed save must not clear the pending flag, or the next Commit would find nothing to write
  // and the change would be lost on exit.
  EXPECT_TRUE(GameSettings::HasPendingSave());
  EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 0.2f);
}

TEST(GameSettings, EachWorldHasItsOwnStore) {
  ShellWorld a;
  GameSettings::SetSfxVolume(0.1f);
  {
    // While b exists it is the current world and reads the default 0.8, not the 0.1 set in a. When
    // the block ends, a is current again with its value intact.
    ShellWorld b;
    EXPECT_FLOAT_EQ(GameSettings::SfxVolume(), 0.8f);
  }
  EXPECT_FLOAT_EQ(GameSettings::SfxVolume(), 0.1f);
}

}  // namespace
}  // namespace game
