#pragma once
// The world's clock. Game (scaled) time advances by real time × TimeScale; physics steps run on
// scaled time in FixedDeltaTime steps. While a physics step runs, Time()/DeltaTime() read the
// fixed-step clock, as game code expects inside OnPhysicsStep.
#include <cstdint>

namespace engine {

class Application;

class Time {
 public:
  static constexpr float DefaultFixedDeltaTime = 0.02f;

  // Scaled game time, single and double precision.
  float GameTime() const { return static_cast<float>(InFixedStep() ? fixedTime_ : time_); }
  double GameTimeAsDouble() const { return InFixedStep() ? fixedTime_ : time_; }
  float DeltaTime() const { return InFixedStep() ? fixedDeltaTime_ : static_cast<float>(deltaTime_); }
  float UnscaledTime() const { return static_cast<float>(unscaledTime_); }
  double UnscaledTimeAsDouble() const { return unscaledTime_; }
  float UnscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime_); }
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  double FixedTime() const { return fixedTime_; }
  float TimeScale() const { return timeScale_; }
  std::uint64_t FrameCount() const { return frameCount_; }
  double RealtimeSinceStartup() const { return unscaledTime_; }
  bool InFixedStep() const { return inFixedStep_; }

  // Negative or non-finite scales count as 0.
  void SetTimeScale(float scale);
  // Steps below 0.0001 s (or not finite) are refused.
  void SetFixedDeltaTime(float step);

 private:
  friend class Application;
  double time_ = 0.0;
  double deltaTime_ = 0.0;
  double unscaledTime_ = 0.0;
  double unscaledDeltaTime_ = 0.0;
  double fixedTime_ = 0.0;
  float fixedDeltaTime_ = DefaultFixedDeltaTime;
  float timeScale_ = 1.0f;
  std::uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine
