#pragma once
// The phone's vibration for the local player's big moments: light, medium and heavy pulses, an
// elimination and an upgrade choice. It reaches Android's vibrator service through the engine's
// Android bridge: one-shot effects with an amplitude from SDK level 26, the plain timed
// vibration before. A pulse within the minimum gap of the last one is dropped unless it is more
// important. Nothing at all happens (not even the Android set-up) while the component's switch
// or the player's haptics setting is off.
//
// Failures never leave the component. A failed set-up is a warning and no vibrator. The first
// failed pulse is a warning, the engine's own default vibration once instead, and no pulses
// after it: a vibrator that fails once is not asked again (each failure would otherwise fire
// the long default vibration). Reached through Instance() by the feedback hub.
#include <cstdint>
#include <limits>

#include "engine/core/Component.h"
#include "engine/platform/AndroidBridge.h"

namespace game {

class HapticFeedbackController : public engine::Component {
 public:
  static constexpr int LightPriority = 0;
  static constexpr int MediumPriority = 1;
  static constexpr int HeavyPriority = 2;
  static constexpr int MinimumUpgradeDurationMs = 10;

  // Scene fields.
  bool hapticsEnabled = true;
  float lightStrength = 0.2f;
  std::int32_t lightDurationMs = 18;
  float mediumStrength = 0.5f;
  std::int32_t mediumDurationMs = 35;
  float heavyStrength = 1.0f;
  std::int32_t heavyDurationMs = 70;
  float minimumHapticInterval = 0.1f;

  static HapticFeedbackController* Instance();
  // The component's switch and the player's haptics setting, both on.
  bool HapticsEnabled() const;

  virtual void LightImpact();
  virtual void MediumImpact();
  void HeavyImpact();
  virtual void Elimination();
  virtual void UpgradeSelected();
  // A pulse of `strength` (0..1) for `durationMs`; strengths that are not finite are ignored.
  void Request(float strength, std::int32_t durationMs, int priority);

  // The amplitude of a one-shot effect: strength × 255 rounded half to even, in 1..255.
  static int Amplitude(float strength);

  bool PlatformInitializationAttempted() const { return platformInitializationAttempted_; }
  bool HasVibrator() const { return vibrator_ != engine::AndroidBridge::None; }
  int AndroidSdkVersion() const { return androidSdkVersion_; }

  void OnWake() override;
  void OnDestroyed() override;

 private:
  void InitializePlatform();
  void Vibrate(std::int32_t durationMs, float strength);
  void ReleaseReferences();
  void SetUpFailed(engine::AndroidBridge::Handle activity, const char* message);
  void RequestFailed(const char* message);

  float lastHapticTime_ = -std::numeric_limits<float>::infinity();
  int lastPriority_ = 0;
  engine::AndroidBridge::Handle vibrator_ = engine::AndroidBridge::None;
  engine::AndroidBridge::Handle vibrationEffectClass_ = engine::AndroidBridge::None;
  int androidSdkVersion_ = 0;
  bool platformInitializationAttempted_ = false;
};

}  // namespace game
