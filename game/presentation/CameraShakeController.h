#pragma once
// The scene's one camera shake, on the camera object and reached through Instance(). Effects
// ask for a shake of an intensity (world units of offset) and a duration; shakes that overlap
// combine as √(a² + b²), capped at `maximumIntensity`, and run until the latest end time. The
// offset follows two noise curves (x and y in world axes) and fades out over the last 0.2 s,
// all on unscaled time, so a paused match still shakes out. The player's camera-shake setting
// switches it off: requests are ignored and a running shake reads as zero at once.
//
// A shake whose end time has passed counts as zero even when no offset was read since (a camera
// holding still reads none), so the next request starts from its own intensity rather than on
// top of a spent one. Requests with a non-finite intensity or duration are ignored.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class CameraShakeController : public engine::Component {
 public:
  static constexpr float FadeSeconds = 0.2f;
  static constexpr float SecondCurveSeedOffset = 17.3f;
  static constexpr float MaximumSeed = 1000.0f;

  float maximumIntensity = 0.25f;
  // Noise samples per second of unscaled time.
  float shakeFrequency = 28.0f;
  // Where on the noise plane this shake reads; drawn in 0..1000 when it wakes.
  float seed = 0.0f;

  // The current world's shake, or null.
  static CameraShakeController* Instance();

  void OnWake() override;
  void OnDestroyed() override;

  virtual void Shake(float intensity, float duration);
  // The offset to add to the camera's position this frame.
  engine::Vec3 EvaluateOffset();

  float CurrentIntensity() const { return currentIntensity_; }
  float EndTime() const { return endTime_; }

 private:
  float Cap() const;
  float Now() const;

  float currentIntensity_ = 0.0f;
  float endTime_ = 0.0f;
};

}  // namespace game
