// Trigger enter/exit: once each, after the step, to both sides and the body's object, filtered
// like contacts, and forgotten quietly when a collider goes away.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "PhysicsTestScene.h"
#include "engine/core/Log.h"

namespace {

using engine::Vec3;
using Lines = std::vector<std::string>;

struct PhysicsTriggerFixture : ::testing::Test {
  Lines lines;  // outlives the scene: components may still be called while it is torn down
  physics_test::TestScene s;

  // A trigger box at x = 2 (x 1.5–2.5), standing on the floor.
  engine::BoxCollider& Zone(const std::string& name = "Zone") {
    engine::BoxCollider& zone = s.Box(name, Vec3(2.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 1.0f), true);
    zone.Owner().Add<physics_test::TriggerLog>(lines);
    return zone;
  }
  void Log(engine::Entity& object) { object.Add<physics_test::TriggerLog>(lines); }
  // Walks A along +x at `speed` every step.
  void Walk(float speed) {
    s.a.object->Add<physics_test::EachStep>([this, speed] {
      const Vec3 v = s.a.body->LinearVelocity();
      s.a.body->SetLinearVelocity(Vec3(speed, v.y, 0.0f));
    });
  }
};

TEST_F(PhysicsTriggerFixture, BodyWalkingThroughAZoneEntersAndExitsOnceEach) {
  // Both sides hear of it, the collider that entered the world first before the other.
  Zone();
  Log(*s.a.object);
  Walk(4.0f);
  s.app.RunFor(0.2);
  EXPECT_TRUE(lines.empty());  // A's surface starts 1 away from the zone
  s.app.RunFor(0.3);
  EXPECT_EQ(lines, (Lines{"A>Zone", "Zone>A"}));
  EXPECT_EQ(s.physics.TriggerPairCount(), 1);
  s.app.RunFor(0.7);
  EXPECT_EQ(lines, (Lines{"A>Zone", "Zone>A", "A<Zone", "Zone<A"}));
  EXPECT_EQ(s.physics.TriggerPairCount(), 0);
}

TEST_F(PhysicsTriggerFixture, CallbacksComeAfterTheStepAndReachTheBodysObject) {
  // The trigger sits on a child of the body; both objects hear about it.
  engine::Entity& sensor = s.scene.CreateEntity("Sensor", &s.b.object->GetTransform());
  sensor.GetTransform().SetLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
  sensor.AddWith<engine::SphereCollider>([](engine::SphereCollider& c) {
    c.radius = 1.6f;
    c.isTrigger = true;
  });
  Log(sensor);
  Log(*s.b.object);
  std::uint64_t stepsAtCallback = 0;
  struct StepProbe : engine::Component {
    explicit StepProbe(std::uint64_t& out) : out(out) {}
    void OnOverlapBegin(engine::Collider&) override { out = GetScene().GetWorld().PhysicsStepCount(); }
    std::uint64_t& out;
  };
  s.b.object->Add<StepProbe>(stepsAtCallback);
  s.b.body->SetPosition(Vec3(-2.0f, 1.0f, 0.0f));  // the sensor now reaches A's top
  s.app.Frame(0.02);
  EXPECT_EQ(lines, (Lines{"Sensor>A", "B>A"}));
  EXPECT_EQ(stepsAtCallback, 1u);
  EXPECT_EQ(sensor.Find<engine::SphereCollider>()->AttachedRigidbody(), s.b.body);
}

TEST_F(PhysicsTriggerFixture, ABodyWithOnlyATriggerFliesThroughSolidsAndReportsThem) {
  // A projectile: no gravity, light, its one collider a trigger.
  engine::Entity& orb = s.scene.CreateEntity("Orb");
  orb.GetTransform().SetPosition(Vec3(2.0f, 1.0f, 0.0f));
  auto& body = orb.AddWith<engine::Rigidbody>([](engine::Rigidbody& rb) {
    rb.useGravity = false;
    rb.mass = 0.05f;
  });
  orb.AddWith<engine::SphereCollider>([](engine::SphereCollider& c) {
    c.radius = 0.2f;
    c.isTrigger = true;
  });
  Log(orb);
  body.SetLinearVelocity(Vec3(10.0f, 0.0f, 0.0f));
  s.app.RunFor(0.5);
  EXPECT_EQ(lines, (Lines{"Orb>Pillar", "Orb<Pillar"}));
  EXPECT_NEAR(body.Position().x, 7.0f, 1e-3f);  // straight through, undisturbed
  EXPECT_NEAR(body.Position().y, 1.0f, 1e-6f);
}

TEST_F(PhysicsTriggerFixture, TwoTriggersPairButTwoStaticCollidersNever) {
  engine::BoxCollider& zone = Zone();
  // A static trigger overlapping the static zone and the static floor: nothing.
  engine::BoxCollider& other = s.Box("Other", Vec3(2.5f, 0.0f, 0.0f), Vec3(1.0f, 1.0f, 1.0f), true);
  Log(other.Owner());
  s.app.RunFor(0.2);
  EXPECT_TRUE(lines.empty());
  // With a kinematic body the other trigger pairs with the zone and with the floor.
  other.Owner().AddWith<engine::Rigidbody>([](engine::Rigidbody& rb) { rb.isKinematic = true; });
  s.app.Frame(0.02);
  EXPECT_EQ(lines, (Lines{"Other>Floor", "Zone>Other", "Other>Zone"}));
  EXPECT_TRUE(zone.InPhysicsWorld());
}

TEST_F(PhysicsTriggerFixture, LayerMatrixAndIgnoreKeepTriggersQuiet) {
  engine::BoxCollider& zone = Zone();
  Log(*s.a.object);
  s.physics.IgnoreCollision(zone, *s.a.collider);
  s.a.body->SetPosition(Vec3(2.0f, 1.0f, 0.0f));
  s.app.RunFor(0.1);
  EXPECT_TRUE(lines.empty());
  // Lifting the ignore lets the overlap begin; turning the layers apart ends it.
  s.physics.IgnoreCollision(zone, *s.a.collider, false);
  s.app.Frame(0.02);
  EXPECT_EQ(lines, (Lines{"A>Zone", "Zone>A"}));
  lines.clear();
  zone.Owner().SetLayer(5);
  s.physics.SetLayerCollision(0, 5, false);
  s.app.Frame(0.02);
  EXPECT_EQ(lines, (Lines{"A<Zone", "Zone<A"}));
}

TEST_F(PhysicsTriggerFixture, DisabledOrDestroyedCollidersLeaveWithoutAnExit) {
  engine::BoxCollider& zone = Zone();
  Log(*s.a.object);
  Log(*s.b.object);
  s.a.body->SetPosition(Vec3(2.0f, 1.0f, 0.0f));
  s.app.Frame(0.02);
  ASSERT_EQ(lines, (Lines{"A>Zone", "Zone>A"}));
  lines.clear();

  s.a.collider->SetEnabled(false);
  s.app.RunFor(0.1);
  EXPECT_TRUE(lines.empty());
  s.a.collider->SetEnabled(true);  // back inside: a fresh enter (A now entered the world after the zone)
  s.app.Frame(0.02);
  EXPECT_EQ(lines, (Lines{"Zone>A", "A>Zone"}));
  lines.clear();

  s.scene.Destroy(*s.a.object);
  s.b.body->SetPosition(Vec3(2.0f, 1.0f, 0.0f));  // B walks in as A goes
  s.app.RunFor(0.1);
  EXPECT_EQ(lines, (Lines{"B>Zone", "Zone>B"}));
  EXPECT_EQ(s.physics.TriggerPairCount(), 1);
  lines.clear();

  s.scene.Destroy(zone.Owner());
  s.app.RunFor(0.1);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(s.physics.TriggerPairCount(), 0);
}

TEST_F(PhysicsTriggerFixture, ACallbackThatThrowsIsLoggedAndTheOthersStillRun) {
  struct Thrower : engine::Component {
    void OnOverlapBegin(engine::Collider&) override { throw std::runtime_error("boom"); }
  };
  engine::BoxCollider& zone = s.Box("Zone", Vec3(2.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 1.0f), true);
  zone.Owner().Add<Thrower>();
  Log(zone.Owner());
  Log(*s.a.object);
  std::vector<std::string> errors;
  auto token = s.world.GetLog().MessageReceived.Subscribe(
      [&](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Error) errors.push_back(text);
      });
  s.a.body->SetPosition(Vec3(2.0f, 1.0f, 0.0f));
  s.app.Frame(0.02);
  EXPECT_EQ(lines, (Lines{"A>Zone", "Zone>A"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "OnOverlapBegin failed: boom");
  s.world.GetLog().MessageReceived.Unsubscribe(token);
}

TEST_F(PhysicsTriggerFixture, ACallbackThatDisablesTheOtherColliderEndsItsDelivery) {
  struct Consumer : engine::Component {
    void OnOverlapBegin(engine::Collider& other) override { other.SetEnabled(false); }
  };
  engine::BoxCollider& zone = Zone();
  s.a.object->Add<Consumer>();  // before A's log: A's log never hears of the zone
  Log(*s.a.object);
  s.a.body->SetPosition(Vec3(2.0f, 1.0f, 0.0f));
  s.app.Frame(0.02);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(zone.InPhysicsWorld());
  EXPECT_EQ(s.physics.TriggerPairCount(), 0);
  s.app.RunFor(0.1);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
