#pragma once
// Keeps the arena camera's view as wide as at 16:9 whatever the window's shape: the vertical
// field of view is the stage's 45° on wide screens and opens up on narrower ones (4:3,
// portrait), so the sides of the arena around the followed wizard never fall out of view.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
}

namespace game {

class PlainArenaFraming : public engine::Component {
 public:
  // Vertical field of view at 16:9 and wider.
  float wideFieldOfView = 45.0f;
  // Never opens beyond this (very tall windows simply show less at the sides).
  float maximumFieldOfView = 100.0f;

  // The vertical field of view for a screen of this aspect (width / height).
  static float FieldOfViewFor(float aspect, float wideFieldOfView, float maximumFieldOfView);

  void OnAfterFrame() override;

 private:
  // The sibling camera, looked up while missing rather than every frame.
  engine::Ref<engine::Camera> camera_;
};

}  // namespace game
