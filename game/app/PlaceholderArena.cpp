/*
 * Builds the "PrototypeArena" scene in code: a camera, a ground slab and four capsules that walk
 * in circles. RegisterPlaceholderArena() hands Build() to the scene manager under that name.
 * Build() gives each capsule a PlaceholderWalker, which places it from the game time on every
 * update, and has AddPath() draw the matching circle.
 */
#include "game/app/PlaceholderArena.h"

#include <cmath>
#include <numbers>

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"

namespace game {
namespace {

using engine::Color;
using engine::Vec3;

constexpr float Tau = 2.0f * std::numbers::pi_v<float>;

// Walks its object around a circle on the ground, facing the way it goes.
class PlaceholderWalker : public engine::Component {
 public:
  Vec3 centre{0.0f};
  float radius = 3.0f;
  float turnsPerSecond = 0.1f;
  float phase = 0.0f;

  void Update() override {
    const float t = GetScene().GetWorld().GetTime().GameTime();
    // Derived from the total game time rather than added up per frame, so the frame rate causes no
    // drift. With phase 0 and 0.1 turns per second, 2.5 seconds give a quarter turn: offset (0, 0,
    // 1) and heading (-1, 0, 0).
    const float angle = phase + Tau * turnsPerSecond * t;
    const Vec3 offset(std::cos(angle), 0.0f, std::sin(angle));
    const Vec3 heading(-std::sin(angle), 0.0f, std::cos(angle));
    // The heading is the direction of growing angle, so a negative turn rate needs it flipped or
    // the walker would move backwards.
    GetTransform().SetPositionAndRotation(centre + offset * radius + Vec3(0.0f, 1.0f, 0.0f),
                                          engine::LookRotation(turnsPerSecond >= 0.0f ? heading : -heading));
  }
};

void AddPath(engine::Scene& scene, const Vec3& centre, float radius, const Color& color) {
  auto& path = scene.CreateGameObject("WalkPath");
  auto& line = path.AddComponent<engine::LineRenderer>();
  constexpr int Points = 48;
  std::vector<Vec3> points;
  // The last point lies at 47/48 of a turn and SetLoop() closes the gap; a point at 48 would
  // repeat the first.
  for (int i = 0; i < Points; ++i) {
    const float a = Tau * float(i) / float(Points);
    points.push_back(centre + Vec3(std::cos(a) * radius, 0.03f, std::sin(a) * radius));
  }
  line.SetPositions(std::move(points));
  line.SetLoop(true);
  line.SetWidth(0.08f, 0.08f);
  line.SetColors(color.WithAlpha(0.7f), color.WithAlpha(0.7f));
}

void Build(engine::Scene& scene) {
  auto& cameraObject = scene.CreateGameObject("Main Camera");
  const Vec3 eye(0.0f, 22.0f, -14.0f);
  // Minus the eye position is the direction from the eye to the origin, so the camera looks at the
  // middle of the ground.
  cameraObject.GetTransform().SetPositionAndRotation(eye, engine::LookRotation(-eye));
  cameraObject.AddComponentWith<engine::Camera>([](engine::Camera& camera) {
    camera.SetClearFlags(engine::CameraClear::SolidColor);
    camera.SetBackgroundColor({0.05f, 0.04f, 0.09f, 1.0f});
  });

  auto& ground = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Ground",
                                         engine::Material::Lit("Stone", {0.56f, 0.58f, 0.62f}));
  ground.GetTransform().SetLocalPosition({0.0f, -0.5f, 0.0f});
  ground.GetTransform().SetLocalScale({20.0f, 1.0f, 20.0f});

  struct Seat {
    const char* name;
    Color color;
    Vec3 centre;
    float turnsPerSecond;
  };
  const Seat seats[] = {
      {"Wizard 1", {0.32f, 0.78f, 1.0f}, {-4.5f, 0.0f, -4.5f}, 0.12f},
      {"Wizard 2", {0.92f, 0.28f, 0.32f}, {4.5f, 0.0f, -4.5f}, -0.1f},
      {"Wizard 3", {0.96f, 0.68f, 0.18f}, {-4.5f, 0.0f, 4.5f}, -0.14f},
      {"Wizard 4", {0.68f, 0.38f, 0.95f}, {4.5f, 0.0f, 4.5f}, 0.09f},
  };
  for (int i = 0; i < 4; ++i) {
    const Seat& seat = seats[i];
    auto& wizard = engine::CreatePrimitive(scene, engine::PrimitiveType::Capsule, seat.name,
                                           engine::Material::Lit(seat.name, seat.color, seat.color * 0.12f));
    wizard.AddComponentWith<PlaceholderWalker>([&](PlaceholderWalker& walker) {
      walker.centre = seat.centre;
      walker.radius = 2.5f;
      walker.turnsPerSecond = seat.turnsPerSecond;
      // Starts the four walkers a quarter turn apart on their own circles.
      walker.phase = Tau * float(i) / 4.0f;
    });
    // Centre and radius must equal the walker's, or it leaves its line. Neighbouring centres are 9
    // apart and the radius is 2.5, so the circles do not touch.
    AddPath(scene, seat.centre, 2.5f, seat.color);
  }
}

}  // namespace

void RegisterPlaceholderArena(engine::SceneManager& scenes) { scenes.Register("PrototypeArena", Build); }

}  // namespace game
