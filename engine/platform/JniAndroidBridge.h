#pragma once
// The Android bridge over JNI, for Android builds only: the activity comes from SDL, every
// object handed out is a JNI global reference, and a pending Java exception is cleared and
// turned into AndroidBridgeError with the exception's text.
#ifdef __ANDROID__
#include "engine/platform/AndroidBridge.h"

namespace engine {

class JniAndroidBridge : public AndroidBridge {
 public:
  // Length of the engine's own default pulse.
  static constexpr std::int64_t DefaultVibrationMilliseconds = 500;

  Handle CurrentActivity() override;
  Handle GetSystemService(Handle context, std::string_view name) override;
  int StaticInt(std::string_view className, std::string_view field) override;
  Handle FindClass(std::string_view className) override;
  bool HasVibrator(Handle vibrator) override;
  Handle CreateOneShot(Handle effectClass, std::int64_t milliseconds, int amplitude) override;
  void Vibrate(Handle vibrator, Handle effect) override;
  void VibrateFor(Handle vibrator, std::int64_t milliseconds) override;
  void DefaultVibration() override;
  void Release(Handle handle) override;
};

}  // namespace engine
#endif
