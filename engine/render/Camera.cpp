#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"

namespace engine {
namespace {

Vec2 CurrentScreenSize() {
  const Screen& screen = Screen::Current();
  return Vec2(float(screen.Width()), float(screen.Height()));
}

// Every camera of the scene, kept until a component joins or leaves it: labels and views ask
// for the main camera every frame, and a scan of the whole scene each time is most of a frame.
struct SceneCameras {
  const Scene* scene = nullptr;
  std::uint64_t edits = 0;
  std::vector<Camera*> cameras;
};

Vec2 SafeSize(Vec2 size) {
  if (!IsFinite(size)) return Vec2(1.0f);
  return Vec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f));
}

}  // namespace

Camera* Camera::Main() {
  World* world = World::CurrentOrNull();
  return world ? MainOf(world->GetScene()) : nullptr;
}

Camera* Camera::MainOf(const Scene& scene) {
  SceneCameras& known = scene.GetWorld().Slot<SceneCameras>();
  if (known.scene != &scene || known.edits != scene.ComponentListEdits()) {
    scene.FindAll<Camera>(known.cameras, true);
    known.scene = &scene;
    known.edits = scene.ComponentListEdits();
  }
  for (Camera* camera : known.cameras) {
    if (Scene::Findable(*camera)) return camera;
  }
  return nullptr;
}

float Camera::EffectiveFieldOfView() const {
  return IsFinite(fieldOfView_) ? std::clamp(fieldOfView_, 1.0f, 179.0f) : 60.0f;
}

float Camera::EffectiveNear() const { return IsFinite(nearClip_) && nearClip_ > 1e-4f ? nearClip_ : 0.01f; }

float Camera::EffectiveFar() const {
  const float nearPlane = EffectiveNear();
  return IsFinite(farClip_) && farClip_ > nearPlane * 1.001f ? farClip_ : nearPlane * 1000.0f;
}

Ray Camera::ScreenPointToRay(Vec2 screenPoint) const { return ScreenPointToRay(screenPoint, CurrentScreenSize()); }

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return WorldToScreenPoint(world, CurrentScreenSize()); }

Ray Camera::ScreenPointToRay(Vec2 screenPoint, Vec2 screenSize) const {
  const Vec2 size = SafeSize(screenSize);
  if (!IsFinite(screenPoint)) screenPoint = size * 0.5f;
  const float tanHalf = std::tan(EffectiveFieldOfView() * Deg2Rad * 0.5f);
  const float aspect = size.x / size.y;
  const Vec2 ndc = screenPoint / size * 2.0f - Vec2(1.0f);
  // Direction in the camera's own axes, scaled to reach the near plane.
  const Vec3 local(ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1.0f);
  const Transform& transform = Owner().GetTransform();
  const Quat rotation = transform.Rotation();
  Ray ray;
  ray.origin = transform.Position() + rotation * (local * EffectiveNear());
  ray.direction = glm::normalize(rotation * local);
  return ray;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, Vec2 screenSize) const {
  const Vec2 size = SafeSize(screenSize);
  const Transform& transform = Owner().GetTransform();
  const Vec3 local = glm::inverse(transform.Rotation()) * (world - transform.Position());
  const float tanHalf = std::tan(EffectiveFieldOfView() * Deg2Rad * 0.5f);
  const float aspect = size.x / size.y;
  // A point in the camera's plane has no projection; keep it finite.
  const float depth = std::fabs(local.z) < 1e-6f ? (local.z < 0.0f ? -1e-6f : 1e-6f) : local.z;
  const Vec2 ndc(local.x / (depth * tanHalf * aspect), local.y / (depth * tanHalf));
  const Vec2 pixels = (ndc + Vec2(1.0f)) * 0.5f * size;
  return Vec3(pixels.x, pixels.y, local.z);
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& transform = Owner().GetTransform();
  const glm::mat4 cameraToWorld =
      glm::translate(glm::mat4(1.0f), transform.Position()) * glm::mat4_cast(transform.Rotation());
  // Our cameras look along +z; OpenGL eye space looks along −z.
  const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
  return flipZ * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  if (!IsFinite(aspect) || aspect <= 0.0f) aspect = 1.0f;
  return glm::perspective(EffectiveFieldOfView() * Deg2Rad, aspect, EffectiveNear(), EffectiveFar());
}

}  // namespace engine
