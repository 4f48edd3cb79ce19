/*
 * Checks the camera's two conversions, from screen pixel to world ray and from world point to
 * screen pixel, against hand-made geometry, against the projection and view matrices, and against
 * each other. The fixture puts one camera at a known place, looking down at the origin on a 1280 ×
 * 720 screen. Further tests feed in unusable values and expect finite results, and follow which
 * camera Camera::Main picks as cameras are added, disabled and destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace {

using engine::Camera;
using engine::Vec2;
using engine::Vec3;

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The arena camera: above and behind the arena, looking at its centre.
struct ArenaCamera : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  // Declared after the world, so it ends before the world it refers to is destroyed.
  engine::World::Scope scope{world};
  Camera* camera = nullptr;
  const Vec3 eye{0.0f, 22.0f, -14.0f};
  const Vec2 size{1280.0f, 720.0f};

  ArenaCamera() {
    auto& object = world.GetScene().CreateEntity("Camera");
    // The vector from the eye to the origin is 0 − eye, so −eye is the direction to look in.
    object.GetTransform().SetPositionAndRotation(eye, engine::LookRotation(-eye));
    camera = &object.Add<Camera>();
    world.Slot<engine::Screen>().SetSize(1280, 720);
  }
  Vec3 Forward() const { return camera->Owner().GetTransform().Forward(); }
};

TEST_F(ArenaCamera, CentreOfScreenLooksAlongForwardFromTheNearPlane) {
  const engine::Ray ray = camera->ScreenPointToRay(size * 0.5f);
  ExpectNear(ray.direction, Forward(), 1e-5f, "direction");
  ExpectNear(ray.origin, eye + Forward() * camera->NearClipPlane(), 1e-4f, "origin");
  ExpectNear(ray.direction, glm::normalize(-eye), 1e-5f, "toward the arena centre");
}

TEST_F(ArenaCamera, CornersSpanTheFieldOfView) {
  // Half of a 60° vertical field of view. Its tangent is about 0.577, and times the aspect of
  // 1.778 the horizontal half extent is about 1.026.
  const float tanHalf = std::tan(30.0f * engine::Deg2Rad);
  const float aspect = size.x / size.y;
  const engine::Quat rotation = camera->Owner().GetTransform().Rotation();
  struct Corner {
    Vec2 pixel;
    float sx, sy;  // side of the screen: −1 left/bottom, +1 right/top
  };
  for (const Corner& c : {Corner{{0, 0}, -1, -1}, Corner{{1280, 0}, 1, -1}, Corner{{0, 720}, -1, 1},
                          Corner{{1280, 720}, 1, 1}}) {
    const engine::Ray ray = camera->ScreenPointToRay(c.pixel);
    // In camera space the corner lies one unit ahead along +z, at about (±1.026, ±0.577, 1);
    // turning that by the camera's rotation gives the world direction.
    const Vec3 expected = glm::normalize(rotation * Vec3(c.sx * tanHalf * aspect, c.sy * tanHalf, 1.0f));
    ExpectNear(ray.direction, expected, 1e-5f, "corner");
  }
  // Screen right is world +x for a camera looking along +z; screen top is farther away.
  EXPECT_GT(camera->ScreenPointToRay({1280, 360}).direction.x, 0.0f);
  EXPECT_GT(camera->ScreenPointToRay({640, 720}).direction.z, camera->ScreenPointToRay({640, 0}).direction.z);
}

TEST_F(ArenaCamera, GroundPointUnderTheMouseRoundTrips) {
  // What aiming does: the ray through the pointer meets the ground where the point was drawn.
  for (const Vec3 ground : {Vec3(0, 0, 0), Vec3(6, 0, -3), Vec3(-8.5f, 0, 9), Vec3(2, 0, 7)}) {
    const Vec3 screen = camera->WorldToScreenPoint(ground);
    // z holds the depth in front of the camera; a positive value means the pixel can be turned
    // back into a ray to the same point.
    EXPECT_GT(screen.z, 0.0f);
    const engine::Ray ray = camera->ScreenPointToRay(Vec2(screen));
    // Solves origin.y + t · direction.y = 0 for the ground plane. The points lie below the eye, so
    // direction.y is negative and t positive.
    const float distance = -ray.origin.y / ray.direction.y;
    ExpectNear(ray.GetPoint(distance), ground, 1e-3f, "ground hit");
  }
}

TEST_F(ArenaCamera, WorldToScreenMatchesWhatTheRendererDraws) {
  const glm::mat4 clipFromWorld = camera->ProjectionMatrix(size.x / size.y) * camera->ViewMatrix();
  for (const Vec3 p : {Vec3(0, 0, 0), Vec3(5, 1, 5), Vec3(-7, 2, -2), Vec3(9, 0, 9)}) {
    const glm::vec4 clip = clipFromWorld * glm::vec4(p, 1.0f);
    const Vec2 ndc = Vec2(clip) / clip.w;
    // After the division by w, x and y run from −1 to 1; this maps them to pixels, so (0, 0) lands
    // on (640, 360).
    const Vec2 drawnAt = (ndc + Vec2(1.0f)) * 0.5f * size;
    const Vec3 screen = camera->WorldToScreenPoint(p);
    EXPECT_NEAR(screen.x, drawnAt.x, 0.05f);
    EXPECT_NEAR(screen.y, drawnAt.y, 0.05f);
    // Inside the view volume.
    EXPECT_LT(std::fabs(clip.z / clip.w), 1.0f);
  }
  // A point behind the camera still gets a result, and the sign of z is how a caller can tell.
  EXPECT_LT(camera->WorldToScreenPoint(eye - Forward() * 5.0f).z, 0.0f) << "behind the camera";
}

TEST_F(ArenaCamera, DegenerateInputStaysFinite) {
  // An empty screen leaves no aspect ratio to compute, the field of view is not a number, and the
  // clip planes are negative and in the wrong order.
  world.Slot<engine::Screen>().SetSize(0, 0);
  camera->SetFieldOfView(std::nanf(""));
  camera->SetClipPlanes(-1.0f, -5.0f);
  const engine::Ray ray = camera->ScreenPointToRay({std::nanf(""), 3.0f});
  EXPECT_TRUE(engine::IsFinite(ray.origin));
  EXPECT_TRUE(engine::IsFinite(ray.direction));
  // The eye itself has depth zero, where a plain perspective division would divide by zero.
  EXPECT_TRUE(engine::IsFinite(camera->WorldToScreenPoint(eye)));
  const glm::mat4 projection = camera->ProjectionMatrix(0.0f);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(projection[c][r]));
  }
}

TEST_F(ArenaCamera, MainIsTheFirstEnabledCameraOnAnActiveObject) {
  EXPECT_EQ(Camera::Main(), camera);
  auto& second = world.GetScene().CreateEntity("Second");
  Camera& other = second.Add<Camera>();
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &other);
  // The component is still enabled here; its inactive object alone rules it out.
  second.SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

// Main is asked every frame and keeps the scene's cameras between calls; every change still shows.
TEST_F(ArenaCamera, MainFollowsCamerasComingGoingAndReenabled) {
  engine::Scene& scene = world.GetScene();
  camera->SetEnabled(false);
  // Asked while no camera qualifies, so that an empty answer is what Main has to get past next.
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& later = scene.CreateEntity("Later").Add<Camera>();
  EXPECT_EQ(Camera::Main(), &later) << "a camera added after an empty answer";
  camera->SetEnabled(true);
  // The order in which the cameras were created decides, not the order in which they were enabled.
  EXPECT_EQ(Camera::Main(), camera) << "the earlier camera again, once enabled";
  scene.Destroy(camera->Owner());
  // Destroy only marks the object until FlushDestroyed runs, so Main must pass over a camera that
  // is still in the scene.
  EXPECT_EQ(Camera::Main(), &later) << "one going is skipped at once";
  scene.FlushDestroyed();
  EXPECT_EQ(Camera::Main(), &later);
  // This time the component is handed over, not its object.
  scene.Destroy(later);
  scene.FlushDestroyed();
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& last = scene.CreateEntity("Last").Add<Camera>();
  EXPECT_EQ(Camera::Main(), &last);
}

}  // namespace
