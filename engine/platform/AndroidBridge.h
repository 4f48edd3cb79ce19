#pragma once
// The engine's bridge to Android system objects, as far as the game uses it: the current
// activity, a system service, a static integer of a class, a class by name, and the vibrator's
// calls ("hasVibrator", "vibrate", "VibrationEffect.createOneShot") with the engine's own
// default vibration. Java objects come back as handles (None is null); whoever receives one
// releases it. A call that fails on the Java side (or finds no such class or field) throws
// AndroidBridgeError carrying the Java exception's message; nothing else throws.
//
// Each world has one bridge: JNI on Android, the recorder on the desktop (RecordingAndroidBridge,
// which tests can also install and script).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class AndroidBridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AndroidBridge {
 public:
  using Handle = std::uint64_t;
  static constexpr Handle None = 0;
  static constexpr std::string_view VibratorService = "vibrator";
  static constexpr std::string_view BuildVersionClass = "android.os.Build$VERSION";
  static constexpr std::string_view SdkLevelField = "SDK_INT";
  static constexpr std::string_view VibrationEffectClass = "android.os.VibrationEffect";

  virtual ~AndroidBridge() = default;

  // The player activity's static "currentActivity"; None when there is none.
  virtual Handle CurrentActivity() = 0;
  // context.getSystemService(name); None when the system has no such service.
  virtual Handle GetSystemService(Handle context, std::string_view name) = 0;
  virtual int StaticInt(std::string_view className, std::string_view field) = 0;
  virtual Handle FindClass(std::string_view className) = 0;
  virtual bool HasVibrator(Handle vibrator) = 0;
  // The static VibrationEffect.createOneShot(milliseconds, amplitude 1..255).
  virtual Handle CreateOneShot(Handle effectClass, std::int64_t milliseconds, int amplitude) = 0;
  // vibrator.vibrate(effect), from SDK level 26.
  virtual void Vibrate(Handle vibrator, Handle effect) = 0;
  // vibrator.vibrate(milliseconds), the timed form of older devices.
  virtual void VibrateFor(Handle vibrator, std::int64_t milliseconds) = 0;
  // The engine's own vibration: one long default pulse.
  virtual void DefaultVibration() = 0;
  virtual void Release(Handle handle) = 0;

  // The current world's bridge.
  static AndroidBridge& Current();
  // Replaces the current world's bridge (tests); null puts the platform's default back.
  static void Install(std::unique_ptr<AndroidBridge> bridge);
};

}  // namespace engine
