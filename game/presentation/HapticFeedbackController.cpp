/*
 * Turns game moments into a strength, a duration and a priority, which pass one gate in Request
 * before Vibrate hands them to Android. The bridge handles are fetched in a single attempt, on
 * waking or at the first request that finds haptics switched on. Teardown, a failed set-up and a
 * failed pulse all give them back through ReleaseReferences, and from then on the empty vibrator
 * handle makes Vibrate return at once.
 */
#include "game/presentation/HapticFeedbackController.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/shell/GameSettings.h"

namespace game {
namespace {

struct HapticsInstance {
  engine::Ref<HapticFeedbackController> controller;
};

HapticsInstance& Slot() { return engine::World::Current().Slot<HapticsInstance>(); }

float Now() { return engine::World::Current().GetTime().UnscaledTime(); }

}  // namespace

HapticFeedbackController* HapticFeedbackController::Instance() { return Slot().controller.Get(); }

bool HapticFeedbackController::HapticsEnabled() const { return hapticsEnabled && GameSettings::HapticsEnabled(); }

void HapticFeedbackController::LightImpact() { Request(lightStrength, lightDurationMs, LightPriority); }

void HapticFeedbackController::MediumImpact() { Request(mediumStrength, mediumDurationMs, MediumPriority); }

void HapticFeedbackController::HeavyImpact() { Request(heavyStrength, heavyDurationMs, HeavyPriority); }

void HapticFeedbackController::Elimination() { Request(heavyStrength, heavyDurationMs, HeavyPriority); }

void HapticFeedbackController::UpgradeSelected() {
  // Half the light pulse, but not below the minimum: the default 18 ms halves to 9 and is raised
  // to 10. Medium priority lets it through right after a light pulse.
  Request(lightStrength, std::max(MinimumUpgradeDurationMs, lightDurationMs / 2), MediumPriority);
}

int HapticFeedbackController::Amplitude(float strength) {
  if (!std::isfinite(strength)) return 1;
  // Clamped before the cast, because converting a float outside int's range is undefined. A
  // strength of 0.2 gives 51, 0.5 gives 127.5 and so 128, and 0 ends at 1, the lowest amplitude
  // Android accepts.
  const float scaled = std::clamp(strength * 255.0f, 0.0f, 255.0f);
  return std::clamp(static_cast<int>(std::nearbyint(scaled)), 1, 255);
}

void HapticFeedbackController::OnWake() {
  Slot().controller = this;
  // With haptics off at this point, the set-up is left to the first Request made after they are
  // switched on.
  if (HapticsEnabled()) InitializePlatform();
}

void HapticFeedbackController::OnDestroyed() {
  if (Slot().controller.Get() == this) Slot().controller = nullptr;
  ReleaseReferences();
}

void HapticFeedbackController::ReleaseReferences() {
  if (vibrator_ == engine::AndroidBridge::None && vibrationEffectClass_ == engine::AndroidBridge::None) return;
  engine::AndroidBridge& bridge = engine::AndroidBridge::Current();
  bridge.Release(vibrator_);
  bridge.Release(vibrationEffectClass_);
  vibrator_ = engine::AndroidBridge::None;
  vibrationEffectClass_ = engine::AndroidBridge::None;
}

void HapticFeedbackController::InitializePlatform() {
  if (platformInitializationAttempted_) return;
  // Set before the attempt, so a set-up that throws is not repeated by later requests.
  platformInitializationAttempted_ = true;
  engine::AndroidBridge& bridge = engine::AndroidBridge::Current();
  engine::AndroidBridge::Handle activity = engine::AndroidBridge::None;
  try {
    activity = bridge.CurrentActivity();
    if (activity != engine::AndroidBridge::None) {
      vibrator_ = bridge.GetSystemService(activity, engine::AndroidBridge::VibratorService);
    }
    bridge.Release(activity);
    // Emptied after the release because the handlers below release `activity` too; a throw from
    // the calls that follow would otherwise release it twice.
    activity = engine::AndroidBridge::None;
    androidSdkVersion_ =
        bridge.StaticInt(engine::AndroidBridge::BuildVersionClass, engine::AndroidBridge::SdkLevelField);
    // VibrationEffect exists from level 26. Below that the class handle stays empty and Vibrate
    // takes the timed path.
    if (androidSdkVersion_ >= 26) {
      vibrationEffectClass_ = bridge.FindClass(engine::AndroidBridge::VibrationEffectClass);
    }
  } catch (const std::exception& e) {
    SetUpFailed(activity, e.what());
  } catch (...) {
    SetUpFailed(activity, "unknown error");
  }
}

void HapticFeedbackController::SetUpFailed(engine::AndroidBridge::Handle activity, const char* message) {
  engine::Log::Warning(std::string("Android haptics initialization failed: ") + message, this);
  engine::AndroidBridge::Current().Release(activity);
  // The vibrator may already be held when a later step throws, so a half-finished set-up is undone
  // here.
  ReleaseReferences();
}

void HapticFeedbackController::Request(float strength, std::int32_t durationMs, int priority) {
  if (!HapticsEnabled() || !std::isfinite(strength)) return;
  InitializePlatform();
  const float now = Now();
  // With the default gap of 0.1 s, a medium pulse 0.05 s after a light one passes, while a second
  // medium one is dropped. A dropped pulse leaves time and priority alone, so the gap counts from
  // the last accepted one. The starting time of minus infinity lets the first request through.
  if (now - lastHapticTime_ < minimumHapticInterval && lastPriority_ >= priority) return;
  lastHapticTime_ = now;
  lastPriority_ = priority;
  Vibrate(durationMs, strength);
}

void HapticFeedbackController::Vibrate(std::int32_t durationMs, float strength) {
  if (vibrator_ == engine::AndroidBridge::None) return;
  engine::AndroidBridge& bridge = engine::AndroidBridge::Current();
  try {
    if (!bridge.HasVibrator(vibrator_)) return;
    // Android refuses durations below 1 ms, so zero and negative values are raised.
    const std::int64_t milliseconds = std::max<std::int64_t>(1, durationMs);
    if (androidSdkVersion_ > 25) {
      const engine::AndroidBridge::Handle effect =
          bridge.CreateOneShot(vibrationEffectClass_, milliseconds, Amplitude(strength));
      try {
        bridge.Vibrate(vibrator_, effect);
      } catch (...) {
        // The effect is released here because the outer handlers have no access to its handle.
        bridge.Release(effect);
        throw;
      }
      bridge.Release(effect);
    } else {
      bridge.VibrateFor(vibrator_, milliseconds);
    }
  } catch (const std::exception& e) {
    RequestFailed(e.what());
  } catch (...) {
    RequestFailed("unknown error");
  }
}

void HapticFeedbackController::RequestFailed(const char* message) {
  engine::Log::Warning(std::string("Android haptic request failed: ") + message, this);
  // A vibrator that failed is not asked again: every later pulse would fail the same way and
  // fire the long default vibration each time.
  ReleaseReferences();
  // The fallback goes through the same bridge and may throw as well; it must not escape into the
  // gameplay call that asked for the pulse.
  try {
    engine::AndroidBridge::Current().DefaultVibration();
  } catch (const std::exception& fallback) {
    engine::Log::Warning(std::string("Android haptic fallback failed: ") + fallback.what(), this);
  } catch (...) {
    engine::Log::Warning("Android haptic fallback failed: unknown error", this);
  }
}

}  // namespace game
