#pragma once
// Keeps a nameplate above the wizard (stand-in: its placement; turning to the camera comes with
// the wizard).
#include "engine/core/Component.h"

namespace game {

class BillboardLabel : public engine::Component {
 public:
  float labelHeight = 1.55f;

  void OnWake() override;
  // labelHeight = max(0, height); the label moves that far above its parent.
  void Configure(float configuredHeight);
};

}  // namespace game
