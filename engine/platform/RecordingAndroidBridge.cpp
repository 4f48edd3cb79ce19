/*
 * Answers from a few settable fields in place of a device, while keeping a bounded log of the
 * calls. Calls go through Record before their arguments are checked, so one that throws is still
 * in the log; Release alone goes straight to Append. Issue hands out increasing numbers and raises
 * the live count that Release lowers, so a caller that releases all its handles brings the count
 * back to zero.
 */
#include "engine/platform/RecordingAndroidBridge.h"

namespace engine {

void RecordingAndroidBridge::Append(std::string call) {
  ++count_;
  if (calls_.size() >= RecordLimit) calls_.pop_front();
  calls_.push_back(std::move(call));
}

void RecordingAndroidBridge::Record(std::string call) {
  const std::string_view name = std::string_view(call).substr(0, call.find('('));
  // Must be settled before the move below, because name views the characters of call. For
  // "createOneShot(35, 128)" the name is "createOneShot"; without a parenthesis it is the whole
  // text.
  const bool fail = !throwOn_.empty() && (throwOn_ == EveryCall || throwOn_ == name);
  Append(std::move(call));
  // The text is read back from the log because call has been moved from.
  if (fail) throw AndroidBridgeError("java.lang.SecurityException: " + calls_.back() + " refused");
}

AndroidBridge::Handle RecordingAndroidBridge::Issue() {
  ++live_;
  return next_++;
}

AndroidBridge::Handle RecordingAndroidBridge::CurrentActivity() {
  Record("currentActivity");
  return hasActivity_ ? Issue() : None;
}

AndroidBridge::Handle RecordingAndroidBridge::GetSystemService(Handle context, std::string_view name) {
  Record("getSystemService(" + std::string(name) + ")");
  if (context == None) throw AndroidBridgeError("java.lang.NullPointerException: no context");
  return name == VibratorService ? Issue() : None;
}

int RecordingAndroidBridge::StaticInt(std::string_view className, std::string_view field) {
  Record(std::string(field));
  if (className != BuildVersionClass || field != SdkLevelField) {
    throw AndroidBridgeError("java.lang.NoSuchFieldError: " + std::string(field));
  }
  return sdkLevel_;
}

AndroidBridge::Handle RecordingAndroidBridge::FindClass(std::string_view className) {
  Record("findClass(" + std::string(className) + ")");
  // VibrationEffect arrived with API level 26, so level 25 throws here as a device would.
  if (className == VibrationEffectClass && sdkLevel_ < 26) {
    throw AndroidBridgeError("java.lang.ClassNotFoundException: " + std::string(className));
  }
  return Issue();
}

bool RecordingAndroidBridge::HasVibrator(Handle vibrator) {
  Record("hasVibrator");
  (void)vibrator;
  return hasVibrator_;
}

AndroidBridge::Handle RecordingAndroidBridge::CreateOneShot(Handle effectClass, std::int64_t milliseconds,
                                                             int amplitude) {
  Record("createOneShot(" + std::to_string(milliseconds) + ", " + std::to_string(amplitude) + ")");
  if (effectClass == None) throw AndroidBridgeError("java.lang.NullPointerException: no VibrationEffect class");
  // A length of 1 ms with amplitude 255 passes; 0 ms or amplitude 0 throws.
  if (milliseconds <= 0 || amplitude < 1 || amplitude > 255) {
    throw AndroidBridgeError("java.lang.IllegalArgumentException: createOneShot(" + std::to_string(milliseconds) +
                             ", " + std::to_string(amplitude) + ")");
  }
  return Issue();
}

void RecordingAndroidBridge::Vibrate(Handle vibrator, Handle effect) {
  Record("vibrate(effect)");
  if (vibrator == None || effect == None) throw AndroidBridgeError("java.lang.NullPointerException: vibrate");
}

void RecordingAndroidBridge::VibrateFor(Handle vibrator, std::int64_t milliseconds) {
  Record("vibrate(" + std::to_string(milliseconds) + ")");
  if (vibrator == None) throw AndroidBridgeError("java.lang.NullPointerException: vibrate");
}

void RecordingAndroidBridge::DefaultVibration() { Record("defaultVibration"); }

void RecordingAndroidBridge::Release(Handle handle) {
  // None is neither logged nor counted. Using Append keeps ThrowOn from making a release fail,
  // even with EveryCall.
  if (handle == None) return;
  --live_;
  Append("release");
}

}  // namespace engine
