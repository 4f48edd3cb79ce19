#pragma once
// Which kind of device the world runs on, as local input needs to know it: touch input exactly
// on Android, keyboard and mouse everywhere else. The desktop build reports a desktop unless a
// developer or a test asks it to act as Android (per world).
namespace engine {

class RunningPlatform {
 public:
  static RunningPlatform& Current();
  // The current world's answer.
  static bool IsAndroid() { return Current().android_; }

  void SetAndroid(bool android) { android_ = android; }

 private:
#ifdef __ANDROID__
  bool android_ = true;
#else
  bool android_ = false;
#endif
};

}  // namespace engine
