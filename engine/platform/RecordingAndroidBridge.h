#pragma once
// The desktop's Android bridge: no device, every call written down in order ("currentActivity",
// "getSystemService(vibrator)", "SDK_INT", "findClass(android.os.VibrationEffect)",
// "hasVibrator", "createOneShot(35, 128)", "vibrate(effect)", "vibrate(18)",
// "defaultVibration", "release"). By default it reports an activity, a vibrator and SDK level 26;
// tests change those answers, or make one call (or every call) throw. The record keeps the
// latest calls only, so a long desktop session stays small; CallCount counts them all.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "engine/platform/AndroidBridge.h"

namespace engine {

class RecordingAndroidBridge : public AndroidBridge {
 public:
  static constexpr std::size_t RecordLimit = 512;
  // The call name ThrowOn takes to make every call throw.
  static constexpr std::string_view EveryCall = "*";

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

  void SetSdkLevel(int level) { sdkLevel_ = level; }
  void SetHasActivity(bool has) { hasActivity_ = has; }
  void SetHasVibrator(bool has) { hasVibrator_ = has; }
  // Calls whose name (the record's text up to "(") is `call`, or every call for EveryCall, throw.
  void ThrowOn(std::string call) { throwOn_ = std::move(call); }

  const std::deque<std::string>& Calls() const { return calls_; }
  std::size_t CallCount() const { return count_; }
  // Handles handed out and not yet released.
  int LiveHandles() const { return live_; }
  void ClearRecord() { calls_.clear(); }

 private:
  void Append(std::string call);
  // Appends, then throws when the call was told to.
  void Record(std::string call);
  Handle Issue();
  std::deque<std::string> calls_;
  std::size_t count_ = 0;
  std::string throwOn_;
  int sdkLevel_ = 26;
  bool hasActivity_ = true;
  bool hasVibrator_ = true;
  Handle next_ = 1;
  int live_ = 0;
};

}  // namespace engine
