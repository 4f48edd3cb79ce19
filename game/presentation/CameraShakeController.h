#pragma once
// Placeholder of the camera shake: only what the effect player calls.
#include "engine/core/Component.h"

namespace game {

class CameraShakeController : public engine::Component {
 public:
  static CameraShakeController* Instance();

  void OnWake() override;
  void OnDestroyed() override;

  virtual void Shake(float intensity, float duration);
};

}  // namespace game
