#pragma once
// A perspective camera on its object's position and rotation (it looks along its forward, +z,
// with its up as screen up; the object's scale is ignored). Screen points are pixels of the
// world's Screen with the origin at the bottom-left corner, the same convention as the mouse.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ray.h"
#include "engine/render/Color.h"

#include <glm/mat4x4.hpp>

namespace engine {

class Scene;

enum class CameraClear { Skybox, SolidColor };

class Camera : public Component {
 public:
  // The camera the scene renders from: the first enabled camera on an active object of the
  // current world's scene (creation order), or null.
  static Camera* Main();
  static Camera* MainOf(const Scene& scene);

  // Vertical field of view in degrees (kept within 1..179 when used).
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  float NearClipPlane() const { return nearClip_; }
  float FarClipPlane() const { return farClip_; }
  void SetClipPlanes(float nearPlane, float farPlane) {
    nearClip_ = nearPlane;
    farClip_ = farPlane;
  }
  // SolidColor clears with BackgroundColor; Skybox with the scene's sky (RenderSettings).
  CameraClear ClearFlags() const { return clear_; }
  void SetClearFlags(CameraClear clear) { clear_ = clear; }
  Color BackgroundColor() const { return background_; }
  void SetBackgroundColor(const Color& color) { background_ = color; }

  // The ray from the near plane through the screen point (pixels of the current Screen).
  Ray ScreenPointToRay(Vec2 screenPoint) const;
  // x, y: screen pixels; z: distance in front of the camera along its forward (negative
  // behind it).
  Vec3 WorldToScreenPoint(const Vec3& world) const;

  // The same for an explicit screen size (pixels); sizes below 1 count as 1.
  Ray ScreenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;
  Vec3 WorldToScreenPoint(const Vec3& world, Vec2 screenSize) const;

  // Matrices for drawing: world → OpenGL eye space (looking down −z) and eye → clip space.
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
  // Sanitised values the matrices use.
  float EffectiveFieldOfView() const;
  float EffectiveNear() const;
  float EffectiveFar() const;

 private:
  float fieldOfView_ = 60.0f;
  float nearClip_ = 0.3f;
  float farClip_ = 1000.0f;
  CameraClear clear_ = CameraClear::Skybox;
  Color background_{0.19f, 0.30f, 0.47f, 1.0f};
};

}  // namespace engine
