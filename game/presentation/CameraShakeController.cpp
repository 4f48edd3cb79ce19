#include "game/presentation/CameraShakeController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/shell/GameSettings.h"

namespace game {
namespace {

struct ShakeInstance {
  engine::Ref<CameraShakeController> current;
};

}  // namespace

CameraShakeController* CameraShakeController::Instance() {
  return engine::World::Current().Slot<ShakeInstance>().current.Get();
}

void CameraShakeController::OnWake() {
  engine::World& world = GetScene().GetWorld();
  world.Slot<ShakeInstance>().current = this;
  seed = world.GetRandom().Float(0.0f, MaximumSeed);
}

void CameraShakeController::OnDestroyed() {
  auto& instance = GetScene().GetWorld().Slot<ShakeInstance>();
  if (instance.current.Get() == this) instance.current.Reset();
}

float CameraShakeController::Now() const { return GetScene().GetWorld().GetTime().UnscaledTime(); }

// A broken cap (not finite) falls back to the default; a negative one allows nothing.
float CameraShakeController::Cap() const {
  if (!std::isfinite(maximumIntensity)) return 0.25f;
  return std::max(0.0f, maximumIntensity);
}

void CameraShakeController::Shake(float intensity, float duration) {
  if (!std::isfinite(intensity) || !std::isfinite(duration)) return;
  if (intensity <= 0.0f || duration <= 0.0f) return;
  if (!GameSettings::CameraShakeEnabled()) return;
  const float now = Now();
  // A spent shake adds nothing, whether or not anyone read it out.
  if (endTime_ - now <= 0.0f) currentIntensity_ = 0.0f;
  currentIntensity_ = std::min(Cap(), std::sqrt(intensity * intensity + currentIntensity_ * currentIntensity_));
  endTime_ = std::max(endTime_, now + duration);
}

engine::Vec3 CameraShakeController::EvaluateOffset() {
  const float now = Now();
  const float remaining = endTime_ - now;
  if (!GameSettings::CameraShakeEnabled() || !(remaining > 0.0f) || !(currentIntensity_ > 0.0f)) {
    currentIntensity_ = 0.0f;
    return engine::Vec3(0.0f);
  }
  const float fade = std::clamp(remaining / FadeSeconds, 0.0f, 1.0f);
  const float amplitude = fade * currentIntensity_;
  const float t = now * shakeFrequency;
  const float x = (2.0f * engine::PerlinNoise(seed, t) - 1.0f) * amplitude;
  const float y = (2.0f * engine::PerlinNoise(seed + SecondCurveSeedOffset, t) - 1.0f) * amplitude;
  return {x, y, 0.0f};
}

}  // namespace game
