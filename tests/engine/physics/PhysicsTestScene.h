#pragma once
// The small scene the physics tests share: a 20×1×20 floor with its top at y = 0, a pillar
// (x 4.5–5.5, y 0–2, z −0.5–0.5) and two upright capsule bodies (radius 0.5, height 2) standing
// on the floor at x = 0 and x = −4. Driven by a manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {

using engine::Vec3;

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Records trigger callbacks as "name>other" (enter) and "name<other" (exit).
class TriggerLog : public engine::Component {
 public:
  explicit TriggerLog(std::vector<std::string>& lines) : lines(lines) {}
  void OnOverlapBegin(engine::Collider& other) override { lines.push_back(Owner().Name() + ">" + other.Owner().Name()); }
  void OnOverlapEnd(engine::Collider& other) override { lines.push_back(Owner().Name() + "<" + other.Owner().Name()); }
  std::vector<std::string>& lines;
};

// Runs an action in every OnPhysicsStep (before the physics step).
class EachStep : public engine::Component {
 public:
  explicit EachStep(std::function<void()> action) : action(std::move(action)) {}
  void OnPhysicsStep() override { action(); }
  std::function<void()> action;
};

struct CapsuleBody {
  engine::Entity* object = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::CapsuleCollider* collider = nullptr;
};

class TestScene {
 public:
  TestScene() {
    floor = &Box("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f));
    pillar = &Box("Pillar", Vec3(5.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 1.0f));
    a = Capsule("A", Vec3(0.0f, 1.0f, 0.0f));
    b = Capsule("B", Vec3(-4.0f, 1.0f, 0.0f));
  }

  engine::BoxCollider& Box(const std::string& name, const Vec3& position, const Vec3& size, bool trigger = false) {
    engine::Entity& go = scene.CreateEntity(name);
    go.GetTransform().SetPosition(position);
    return go.AddWith<engine::BoxCollider>([&](engine::BoxCollider& c) {
      c.size = size;
      c.isTrigger = trigger;
    });
  }

  CapsuleBody Capsule(const std::string& name, const Vec3& position, bool upright = true) {
    CapsuleBody out;
    engine::Scene::BuildScope build(scene);
    out.object = &scene.CreateEntity(name);
    out.object->GetTransform().SetPosition(position);
    out.body = &out.object->AddWith<engine::Rigidbody>([&](engine::Rigidbody& rb) {
      rb.freezeRotationX = upright;
      rb.freezeRotationZ = upright;
    });
    out.collider = &out.object->Add<engine::CapsuleCollider>();
    return out;
  }

  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
  engine::BoxCollider* floor = nullptr;
  engine::BoxCollider* pillar = nullptr;
  CapsuleBody a;
  CapsuleBody b;
};

}  // namespace physics_test
