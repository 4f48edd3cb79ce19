// The vibration player against the desktop's Android recorder: the calls it makes on SDK levels
// 25 and 26, the gap and the priorities, the amplitude, the switches, and every way the bridge
// can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "AudioTestWorld.h"
#include "engine/core/Entity.h"
#include "game/presentation/HapticFeedbackController.h"
#include "game/shell/GameSettings.h"

namespace game {
namespace {

using Calls = std::vector<std::string>;

// Each test or case builds its own world, so no gap, record or warning carries over from one to
// the next. The recorder keeps only a limited number of recent calls, so Recorded and Count see
// those alone, while the bridge's CallCount covers every call.
struct HapticsWorld : test::AudioTestWorld {
  // The switch is written inside the AddWith callback because the platform set-up already runs
  // during Make. Setting it on the returned component would come too late to prevent the set-up
  // calls.
  HapticFeedbackController& Make(bool componentSwitch = true) {
    return scene.CreateEntity("Haptics").AddWith<HapticFeedbackController>(
        [&](HapticFeedbackController& h) { h.hapticsEnabled = componentSwitch; });
  }
  Calls Recorded() const { return Calls(bridge->Calls().begin(), bridge->Calls().end()); }
  // Matches the whole string, arguments included: "vibrate(70)" does not count "vibrate(effect)",
  // and a wrong duration or amplitude gives 0.
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(bridge->Calls().begin(), bridge->Calls().end(), call));
  }
};

TEST(Haptics, SdkLevels25And26MakeTheirOwnCalls) {
  struct Case {
    int sdk;
    Calls setUp;
    Calls pulse;  // one medium pulse
  };
  // From level 26 a pulse builds an effect object, plays it and releases it. Level 25 vibrates by
  // duration alone, so it loads no class, has no amplitude and leaves nothing to release after the
  // pulse. The 128 is strength 0.5: 0.5 * 255 = 127.5, rounded to the even neighbour.
  const Case cases[] = {
      {26,
       {"currentActivity", "getSystemService(vibrator)", "release", "SDK_INT",
        "findClass(android.os.VibrationEffect)"},
       {"hasVibrator", "createOneShot(35, 128)", "vibrate(effect)", "release"}},
      {33,
       {"currentActivity", "getSystemService(vibrator)", "release", "SDK_INT",
        "findClass(android.os.VibrationEffect)"},
       {"hasVibrator", "createOneShot(35, 128)", "vibrate(effect)", "release"}},
      {25, {"currentActivity", "getSystemService(vibrator)", "release", "SDK_INT"}, {"hasVibrator", "vibrate(35)"}},
  };
  for (const Case& c : cases) {
    HapticsWorld w;
    w.bridge->SetSdkLevel(c.sdk);
    auto& haptics = w.Make();
    EXPECT_EQ(HapticFeedbackController::Instance(), &haptics);
    EXPECT_EQ(w.Recorded(), c.setUp) << c.sdk;
    EXPECT_EQ(haptics.AndroidSdkVersion(), c.sdk);
    // Drops the set-up calls, so that the next comparison covers the pulse alone.
    w.bridge->ClearRecord();
    haptics.MediumImpact();
    EXPECT_EQ(w.Recorded(), c.pulse) << c.sdk;
    // Destroying it releases the vibrator (and the effect class): no handle is left.
    w.scene.Destroy(haptics.Owner());
    w.Frame();
    EXPECT_EQ(w.bridge->LiveHandles(), 0) << c.sdk;
    EXPECT_EQ(HapticFeedbackController::Instance(), nullptr);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
  }
}

TEST(Haptics, EachPulseHasItsStrengthDurationAndPriority) {
  struct Case {
    const char* name;
    void (*pulse)(HapticFeedbackController&);
    const char* call;
  };
  // Captureless lambdas convert to plain function pointers, which lets the table hold one call per
  // row. Strength 0.2 gives 0.2 * 255 = 51, and lengths of 0 or -40 ms are raised to 1 ms.
  const Case cases[] = {
      {"light", [](HapticFeedbackController& h) { h.LightImpact(); }, "createOneShot(18, 51)"},
      {"medium", [](HapticFeedbackController& h) { h.MediumImpact(); }, "createOneShot(35, 128)"},
      {"heavy", [](HapticFeedbackController& h) { h.HeavyImpact(); }, "createOneShot(70, 255)"},
      {"elimination", [](HapticFeedbackController& h) { h.Elimination(); }, "createOneShot(70, 255)"},
      // 18 / 2 = 9, raised to 10.
      {"upgrade", [](HapticFeedbackController& h) { h.UpgradeSelected(); }, "createOneShot(10, 51)"},
      {"zero length", [](HapticFeedbackController& h) { h.Request(0.5f, 0, 1); }, "createOneShot(1, 128)"},
      {"negative length", [](HapticFeedbackController& h) { h.Request(0.5f, -40, 1); }, "createOneShot(1, 128)"},
  };
  for (const Case& c : cases) {
    HapticsWorld w;
    auto& haptics = w.Make();
    w.bridge->ClearRecord();
    c.pulse(haptics);
    EXPECT_EQ(w.Count(c.call), 1) << c.name;
  }
  HapticsWorld w;
  auto& haptics = w.Make();
  // The upgrade pulse takes half of the field's current value: 40 / 2 = 20, which is above the
  // floor of 10 and so stays as it is.
  haptics.lightDurationMs = 40;
  haptics.UpgradeSelected();
  EXPECT_EQ(w.Count("createOneShot(20, 51)"), 1);
}

TEST(Haptics, AmplitudeRoundsHalfToEvenWithinOneTo255) {
  struct Case {
    float strength;
    int amplitude;
  };
  // The product with 255 is rounded, then held within 1 to 255. So 0.5 rounds to 0 and is raised
  // to 1, while 2.5 gives 2, 12.5 gives 12 and 13.5 gives 14; rounding halves up would give 3 and
  // 13 for the middle two. Infinity yields the minimum, not 255.
  for (const Case c : {Case{0.2f, 51}, {0.0f, 1}, {1.5f, 255}, {1.0f, 255}, {0.5f, 128}, {-1.0f, 1},
                       {0.5f / 255.0f, 1}, {2.5f / 255.0f, 2}, {12.5f / 255.0f, 12}, {13.5f / 255.0f, 14}, {0.002f, 1},
                       {std::numeric_limits<float>::infinity(), 1}}) {
    EXPECT_EQ(HapticFeedbackController::Amplitude(c.strength), c.amplitude) << c.strength;
  }
}

// A pulse within 0.1 s of the last one is dropped unless it is more important.
TEST(Haptics, TheGapDropsPulsesThatAreNotMoreImportant) {
  struct Case {
    const char* name;
    int first, second;
    double gap;
    int pulses;
  };
  // Inside the gap the second priority must be strictly higher, so heavy after heavy is dropped.
  // At 0.11 s the gap is over and priority no longer matters: light after heavy plays.
  for (const Case c : {Case{"light after light", 0, 0, 0.05, 1}, {"medium after light", 0, 1, 0.05, 2},
                       {"light after medium", 1, 0, 0.05, 1}, {"heavy after medium", 1, 2, 0.05, 2},
                       {"heavy after heavy", 2, 2, 0.05, 1}, {"light after light, later", 0, 0, 0.11, 2},
                       {"light after heavy, later", 2, 0, 0.11, 2}}) {
    HapticsWorld w;
    auto& haptics = w.Make();
    // With scaled time stopped, a gap measured in it would never end and the two "later" cases
    // would play one pulse instead of two.
    w.world.GetTime().SetTimeScale(0.0f);  // the gap is real time
    haptics.Request(0.5f, 30, c.first);
    w.Frame(c.gap);
    haptics.Request(0.5f, 30, c.second);
    // A pulse that passes the gap begins with hasVibrator, so the number of those calls is the
    // number of pulses let through.
    EXPECT_EQ(w.Count("hasVibrator"), c.pulses) << c.name;
  }
}

TEST(Haptics, SwitchedOffMeansNoAndroidCallAtAll) {
  {
    HapticsWorld w;
    // Must come before Make, which would otherwise run the set-up and make calls at once.
    GameSettings::SetHapticsEnabled(false);
    auto& haptics = w.Make();
    EXPECT_FALSE(haptics.HapticsEnabled());
    haptics.LightImpact();
    haptics.HeavyImpact();
    haptics.Elimination();
    haptics.UpgradeSelected();
    EXPECT_EQ(w.bridge->CallCount(), 0u);
    EXPECT_FALSE(haptics.PlatformInitializationAttempted());
    // Switched on later: the first pulse runs the set-up.
    GameSettings::SetHapticsEnabled(true);
    // No time has passed since the ignored pulses. An equal pulse inside the gap is dropped, so
    // this one can only play if the earlier HeavyImpact did not start the gap.
    haptics.HeavyImpact();
    EXPECT_TRUE(haptics.PlatformInitializationAttempted());
    EXPECT_EQ(w.Count("currentActivity"), 1);
    EXPECT_EQ(w.Count("vibrate(effect)"), 1);
  }
  {
    HapticsWorld w;
    // The component's own switch is enough to silence it, even when the game setting is left
    // alone.
    auto& haptics = w.Make(false);
    haptics.HeavyImpact();
    EXPECT_EQ(w.bridge->CallCount(), 0u);
  }
}

TEST(Haptics, OnSdk25TheEffectClassIsNeverLoaded) {
  HapticsWorld w;
  w.bridge->SetSdkLevel(25);
  auto& haptics = w.Make();
  for (int i = 0; i < 5; ++i) {
    haptics.HeavyImpact();
    // Longer than the 0.1 s gap, so all five equal pulses reach the vibrator.
    w.Run(0.2);
  }
  for (const std::string& call : w.bridge->Calls()) {
    EXPECT_EQ(call.find("VibrationEffect"), std::string::npos) << call;
    EXPECT_EQ(call.find("createOneShot"), std::string::npos) << call;
  }
  EXPECT_EQ(w.Count("vibrate(70)"), 5);
}

TEST(Haptics, NoActivityOrNoVibratorMeansSilentPulses) {
  {
    HapticsWorld w;
    w.bridge->SetHasActivity(false);
    auto& haptics = w.Make();
    EXPECT_FALSE(haptics.HasVibrator());
    w.bridge->ClearRecord();
    haptics.HeavyImpact();
    EXPECT_TRUE(w.Recorded().empty());
  }
  {
    HapticsWorld w;
    w.bridge->SetHasVibrator(false);
    auto& haptics = w.Make();
    w.bridge->ClearRecord();
    haptics.HeavyImpact();
    // The hardware is asked at the pulse, and a "no" ends it there, without a vibration or a
    // warning. Without an activity, above, not even this question is asked.
    EXPECT_EQ(w.Recorded(), Calls{"hasVibrator"});
    EXPECT_TRUE(w.warnings.empty());
  }
}

TEST(Haptics, AFailedSetUpIsOneWarningAndNoVibrator) {
  // The names follow the order of the set-up. A failure at SDK_INT or findClass comes after the
  // vibrator was obtained, so the handle check below also proves that a half-finished set-up gives
  // it back.
  for (const char* failing : {"currentActivity", "getSystemService", "SDK_INT", "findClass"}) {
    HapticsWorld w;
    w.bridge->ThrowOn(failing);
    auto& haptics = w.Make();
    ASSERT_EQ(w.warnings.size(), 1u) << failing;
    // rfind with position 0 tests for a prefix; the text after it depends on the error.
    EXPECT_EQ(w.warnings[0].rfind("Android haptics initialization failed: ", 0), 0u) << w.warnings[0];
    EXPECT_FALSE(haptics.HasVibrator()) << failing;
    EXPECT_EQ(w.bridge->LiveHandles(), 0) << failing;
    w.bridge->ThrowOn("");
    const std::size_t before = w.bridge->CallCount();
    haptics.HeavyImpact();
    // Moves past the gap, so that the second pulse cannot be silent merely because it came too
    // soon.
    w.Run(0.2);
    haptics.HeavyImpact();
    EXPECT_EQ(w.bridge->CallCount(), before) << "a failed set-up is not retried";
    EXPECT_EQ(w.warnings.size(), 1u);
  }
}

// The mended fault: a vibrator that throws on every call made every pulse fire the engine's long
// default vibration too. Now the first failure warns once, falls back once, and pulses stop.
TEST(Haptics, AVibratorThatAlwaysFailsFallsBackOnceThenStaysQuiet) {
  // These are the three steps of one pulse on the effect path. Failing at "vibrate" leaves an
  // effect object already created, which has to be released as well.
  for (const char* failing : {"hasVibrator", "createOneShot", "vibrate"}) {
    HapticsWorld w;
    auto& haptics = w.Make();
    w.bridge->ThrowOn(failing);
    for (int i = 0; i < 10; ++i) {
      haptics.HeavyImpact();
      haptics.LightImpact();
      w.Run(0.15);
    }
    EXPECT_EQ(w.Count("defaultVibration"), 1) << failing;
    ASSERT_EQ(w.warnings.size(), 1u) << failing;
    EXPECT_EQ(w.warnings[0].rfind("Android haptic request failed: ", 0), 0u) << w.warnings[0];
    EXPECT_FALSE(haptics.HasVibrator());
    EXPECT_EQ(w.bridge->LiveHandles(), 0) << failing << ": the effect and the vibrator are released";
  }
  // Everything fails, the fallback too: two warnings, once.
  HapticsWorld w;
  auto& haptics = w.Make();
  w.bridge->ThrowOn(std::string(engine::RecordingAndroidBridge::EveryCall));
  for (int i = 0; i < 10; ++i) {
    haptics.MediumImpact();
    w.Run(0.15);
  }
  ASSERT_EQ(w.warnings.size(), 2u);
  EXPECT_EQ(w.warnings[0].rfind("Android haptic request failed: ", 0), 0u);
  EXPECT_EQ(w.warnings[1].rfind("Android haptic fallback failed: ", 0), 0u);
  // A call is recorded even when it throws, so the failed fallback still counts here as one
  // attempt.
  EXPECT_EQ(w.Count("defaultVibration"), 1);
}

TEST(Haptics, NonFiniteStrengthsAreIgnored) {
  HapticsWorld w;
  auto& haptics = w.Make();
  w.bridge->ClearRecord();
  haptics.Request(std::numeric_limits<float>::quiet_NaN(), 30, 2);
  haptics.Request(std::numeric_limits<float>::infinity(), 30, 2);
  EXPECT_TRUE(w.Recorded().empty());
  // Same priority and same moment as the two ignored requests, so it would be dropped had either
  // started the gap. The amplitude is 0.3 * 255 = 76.5, rounded to the even 76.
  haptics.Request(0.3f, 30, 2);  // and they did not take the gap
  EXPECT_EQ(w.Count("createOneShot(30, 76)"), 1);
}

TEST(AndroidRecorder, KeepsTheLatestCallsAndCountsThemAll) {
  engine::RecordingAndroidBridge bridge;
  for (int i = 0; i < 1000; ++i) bridge.DefaultVibration();
  EXPECT_EQ(bridge.CallCount(), 1000u);
  EXPECT_EQ(bridge.Calls().size(), engine::RecordingAndroidBridge::RecordLimit);
  // Only the named call throws from here on; HasVibrator below still answers.
  bridge.ThrowOn("defaultVibration");
  EXPECT_THROW(bridge.DefaultVibration(), engine::AndroidBridgeError);
  EXPECT_NO_THROW(bridge.HasVibrator(1));
}

}  // namespace
}  // namespace game
