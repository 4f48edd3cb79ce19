#pragma once
// The stage of the plain match view: the "Main Camera" (placed above and behind the arena, where
// it sees the largest arena, 26 units across, whole; the follow camera moves it from there once
// it has a wizard to follow; PlainArenaFraming widens the view on narrow windows), the dark Void
// behind everything and a soft warm sun with cool ambient light.
#include "engine/core/Math.h"

namespace engine {
class Camera;
class Scene;
}  // namespace engine

namespace game {

struct PlainArenaStage {
  static constexpr engine::Vec3 Eye{0.0f, 28.0f, -19.0f};
  static constexpr engine::Vec3 LookAt{0.0f, 0.0f, -1.5f};
  static constexpr float FieldOfView = 45.0f;

  // The camera object and the scene's light. Returns the camera.
  static engine::Camera& Build(engine::Scene& scene);
  // The sun, ambient light and the Void colour of the sky, on the scene's world.
  static void Light(engine::Scene& scene);
};

}  // namespace game
