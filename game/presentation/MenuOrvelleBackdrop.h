#pragma once
// The main menu's prop: turns about its own up axis and hovers about where it was placed, on
// unscaled time (menus never pause). Non-finite settings leave the prop where it is.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class MenuOrvelleBackdrop : public engine::Component {
 public:
  // The menu's prop template.
  static constexpr const char* TemplateName = "Menu/OrvelleBackdrop";

  float rotationSpeed = 4.0f;   // degrees per second
  float hoverAmplitude = 0.12f;  // units
  float hoverSpeed = 0.8f;       // radians per second

  void OnWake() override;
  void OnFrame() override;

  engine::Vec3 StartingPosition() const { return startingPosition_; }

 private:
  engine::Vec3 startingPosition_{0.0f};
};

}  // namespace game
