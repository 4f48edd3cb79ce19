#pragma once
// Placeholder of the vibration player: only what the feedback hub calls.
#include "engine/core/Component.h"

namespace game {

class HapticFeedbackController : public engine::Component {
 public:
  static HapticFeedbackController* Instance();

  void OnWake() override;
  void OnDestroyed() override;

  virtual void LightImpact();
  virtual void MediumImpact();
  virtual void Elimination();
  virtual void UpgradeSelected();
};

}  // namespace game
