/*
 * Plays a small JSON controller on a Wizard, Body, Arm hierarchy and reads the pose back from the
 * transforms. SetUp registers the controller and binds it; a test then sets parameters and either
 * runs application frames or calls Evaluate with a time step of its own. Setting State may start a
 * transition on the next evaluation, so tests that pick a state with Play first set State to a
 * value no transition accepts. The last tests leave the animator out and check how controller JSON
 * is refused and how Euler angles are combined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/AnimationController.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace {

using engine::Animator;
using engine::Entity;
using engine::Vec3;
using nlohmann::json;

// Makes a clip with a single position key at time 0, so it gives p at whatever time it is sampled.
json ConstantClip(const std::string& path, Vec3 p, bool loop = true) {
  // A key is the time followed by three numbers. The explicit json::array keeps the library from
  // reading a braced list of string-first pairs as an object.
  return {{"length", 1.0}, {"loop", loop}, {"curves", json::array({{{"path", path}, {"position", {{0.0, p.x, p.y, p.z}}}}})}};
}

// The test controller: an idle and a raised arm, a cast blend, a once and a looping clip.
json SampleController() {
  // The states put the arm in places that can be told apart: y = 2 for Raise, z = 5, 7 and 8 for
  // Shield, Fast and Slow. Transitions name no source state, so they can fire from whichever state
  // is playing. State 0 therefore keeps pulling the animator back to Idle.
  return json::parse(R"({
    "parameters": [
      {"name": "State", "type": "int", "default": 0},
      {"name": "Speed", "type": "float", "default": 1.0},
      {"name": "CastPose", "type": "float"},
      {"name": "Shielded", "type": "bool"}
    ],
    "defaultState": "Idle",
    "states": [
      {"name": "Idle", "clip": {"length": 1, "curves": [
        {"path": "Body/Arm", "position": [[0, 0, 0, 0]], "rotation": [[0, 0, 0, 0]]}]}},
      {"name": "Raise", "clip": {"length": 1, "loop": false, "curves": [
        {"path": "Body/Arm", "position": [[0, 0, 2, 0]], "rotation": [[0, 0, 90, 0]]}]}},
      {"name": "Cast", "blend": {"parameter": "CastPose", "clips": [
        {"threshold": 0, "clip": {"length": 1, "curves": [{"path": "Body/Arm", "position": [[0, 0, 0, 0]]}]}},
        {"threshold": 1, "clip": {"length": 1, "curves": [{"path": "Body/Arm", "position": [[0, 1, 0, 0]]}]}},
        {"threshold": 2, "clip": {"length": 1, "curves": [{"path": "Body/Arm", "position": [[0, 4, 0, 0]]}]}}]}},
      {"name": "Once", "clip": {"length": 0.5, "loop": false, "curves": [
        {"path": "Body/Arm", "position": [[0, 0, 0, 0], [0.5, 0, 1, 0]]}]}},
      {"name": "Walk", "speedParameter": "Speed", "clip": {"length": 1, "curves": [
        {"path": "Body/Arm", "position": [[0, 0, 0, 0], [1, 10, 0, 0]]},
        {"path": "Body", "scale": [[0, 1, 1, 1], [1, 2, 2, 2]]}]}},
      {"name": "Shield", "clip": {"length": 1, "curves": [{"path": "Body/Arm", "position": [[0, 0, 0, 5]]}]}},
      {"name": "Fast", "clip": {"length": 1, "curves": [{"path": "Body/Arm", "position": [[0, 0, 0, 7]]}]}},
      {"name": "Slow", "clip": {"length": 1, "curves": [{"path": "Body/Arm", "position": [[0, 0, 0, 8]]}]}}
    ],
    "transitions": [
      {"to": "Raise", "duration": 0.2, "conditions": [{"parameter": "State", "equals": 1}]},
      {"to": "Idle", "duration": 0.2, "conditions": [{"parameter": "State", "equals": 0}]},
      {"to": "Shield", "conditions": [{"parameter": "State", "equals": 6}, {"parameter": "Shielded", "is": true}]},
      {"to": "Fast", "conditions": [{"parameter": "State", "equals": 7}, {"parameter": "Speed", "greater": 3}]},
      {"to": "Slow", "conditions": [{"parameter": "State", "equals": 7}, {"parameter": "Speed", "less": 0.5}]}
    ]
  })");
}

// Members are initialised from the ones above them, from world through scene and root down to arm,
// so their order has to stay.
struct AnimatorFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  std::vector<std::string> errors;
  Entity& root = scene.CreateEntity("Wizard");
  // The entity names are part of the test: curve paths such as Body/Arm are looked up by name
  // below the animator's entity.
  Entity& body = scene.CreateEntity("Body", &root.GetTransform());
  Entity& arm = scene.CreateEntity("Arm", &body.GetTransform());
  Animator* animator = nullptr;

  void SetUp() override {
    // Subscribed before the controller is set, so errors raised while binding are recorded too.
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
    world.GetResources().Register("Test/Sample", SampleController());
    animator = &root.Add<Animator>();
    animator->SetController("Test/Sample");
    ASSERT_TRUE(animator->HasController()) << animator->BindError();
  }
  Vec3 ArmPosition() const { return arm.GetTransform().LocalPosition(); }
};

TEST_F(AnimatorFixture, StartsInTheDefaultStateWithParameterDefaults) {
  EXPECT_EQ(animator->CurrentState(), "Idle");
  EXPECT_EQ(animator->GetInteger("State"), 0);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 1.0f);
  EXPECT_FALSE(animator->GetBool("Shielded"));
  EXPECT_TRUE(animator->SetBool("Shielded", true));
  EXPECT_TRUE(animator->GetBool("Shielded"));
  // Unknown names and wrong types do nothing.
  EXPECT_FALSE(animator->SetFloat("State", 2.0f));
  EXPECT_FALSE(animator->SetInteger("Nope", 2));
  EXPECT_EQ(animator->GetInteger("State"), 0);
  // A parameter can also be addressed by the id made from its name, and both forms reach the same
  // value.
  EXPECT_TRUE(animator->SetInteger(Animator::ParameterId("State"), 3));
  EXPECT_EQ(animator->GetInteger("State"), 3);
}

TEST_F(AnimatorFixture, TransitionCrossfadesOverItsDuration) {
  app.RunFrames(3);
  EXPECT_NEAR(ArmPosition().y, 0.0f, 1e-5f);
  animator->SetInteger("State", 1);
  app.RunFrames(6);  // 0.1 s of a 0.2 s fade
  // The target counts as the current state as soon as the fade begins, not when it ends.
  EXPECT_EQ(animator->CurrentState(), "Raise");
  // Halfway through the fade, the arm is midway between y = 0 in Idle and y = 2 in Raise. The
  // rotation below is likewise midway, at 45 of 90 degrees.
  EXPECT_NEAR(ArmPosition().y, 1.0f, 0.02f);
  // The angle does not depend on the axis of the rotation; glm returns it in radians.
  const float halfway = glm::degrees(glm::angle(arm.GetTransform().LocalRotation()));
  EXPECT_NEAR(halfway, 45.0f, 1.0f);
  // Twelve more frames bring the total to 0.3 s, past the end of the fade, so the full pose of
  // Raise is expected.
  app.RunFrames(12);
  EXPECT_NEAR(ArmPosition().y, 2.0f, 1e-5f);
  EXPECT_NEAR(glm::degrees(glm::angle(arm.GetTransform().LocalRotation())), 90.0f, 0.1f);
  // And back.
  animator->SetInteger("State", 0);
  app.RunFrames(6);
  EXPECT_EQ(animator->CurrentState(), "Idle");
  EXPECT_NEAR(ArmPosition().y, 1.0f, 0.02f);
}

TEST_F(AnimatorFixture, BlendFollowsTheFloatParameter) {
  // State starts at 0, which satisfies the transition to Idle, so without this line the next
  // Evaluate would leave the state started by Play.
  animator->SetInteger("State", 99);  // no transition holds
  ASSERT_TRUE(animator->Play("Cast"));
  // Between two thresholds the poses are mixed linearly: 1.5 lies halfway between the clips at x =
  // 1 and x = 4, which gives 2.5. Values below the first or above the last threshold take the end
  // clip.
  const struct {
    float pose;
    float x;
  } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 2.5f}, {2.0f, 4.0f}, {9.0f, 4.0f}};
  for (const auto& c : cases) {
    animator->SetFloat("CastPose", c.pose);
    animator->Evaluate(0.016f);
    EXPECT_NEAR(ArmPosition().x, c.x, 1e-5f) << "CastPose " << c.pose;
  }
}

TEST_F(AnimatorFixture, OnceClipHoldsItsLastKeyAndLoopingWraps) {
  animator->SetInteger("State", 99);  // no transition holds
  ASSERT_TRUE(animator->Play("Once"));
  // The clip rises from 0 to 1 within 0.5 s, so 0.25 s gives 0.5.
  animator->Evaluate(0.25f);
  EXPECT_NEAR(ArmPosition().y, 0.5f, 1e-5f);
  // The time is now 2.25 s, far beyond the clip's length of 0.5 s, and a clip that does not loop
  // stays at its last key.
  animator->Evaluate(2.0f);
  EXPECT_NEAR(ArmPosition().y, 1.0f, 1e-5f);

  // Play starts the new state at time 0; none of the 2.25 s spent in Once carries over.
  ASSERT_TRUE(animator->Play("Walk"));  // Speed 1
  animator->Evaluate(0.75f);
  EXPECT_NEAR(ArmPosition().x, 7.5f, 1e-4f);
  animator->Evaluate(0.5f);  // 1.25 s wraps to 0.25
  EXPECT_NEAR(ArmPosition().x, 2.5f, 1e-4f);
  // Both curves of the clip share one clock: at 0.25 s the scale is a quarter of the way from 1 to
  // 2.
  EXPECT_NEAR(body.GetTransform().LocalScale().y, 1.25f, 1e-4f);
}

TEST_F(AnimatorFixture, SpeedParameterScalesTheStateRate) {
  animator->SetInteger("State", 99);  // no transition holds
  ASSERT_TRUE(animator->Play("Walk"));
  animator->SetFloat("Speed", 2.0f);
  // 0.2 s at speed 2 moves the clip to 0.4 s, where the arm is at x = 4.
  animator->Evaluate(0.2f);
  EXPECT_NEAR(ArmPosition().x, 4.0f, 1e-4f);
  // A speed of 0 stops the clip where it is and does not send it back to its start.
  animator->SetFloat("Speed", 0.0f);
  animator->Evaluate(0.2f);
  EXPECT_NEAR(ArmPosition().x, 4.0f, 1e-4f);
}

TEST_F(AnimatorFixture, TransitionsFireOnTheirConditions) {
  const struct {
    int state;
    bool shielded;
    float speed;
    const char* expected;
  } cases[] = {
      {6, false, 1.0f, "Idle"},  // the bool does not hold
      {6, true, 1.0f, "Shield"},
      {7, false, 1.0f, "Idle"},  // neither greater nor less
      {7, false, 4.0f, "Fast"},
      {7, false, 0.25f, "Slow"},
      {1, false, 1.0f, "Raise"},
  };
  for (const auto& c : cases) {
    // Undoes the state reached by the row before, so a row expecting Idle cannot pass or fail
    // because of its predecessor.
    animator->Play("Idle");
    animator->SetInteger("State", c.state);
    animator->SetBool("Shielded", c.shielded);
    animator->SetFloat("Speed", c.speed);
    // A tiny step is enough even for Raise with its 0.2 s fade, because the current state changes
    // when the fade starts.
    animator->Evaluate(0.01f);
    EXPECT_EQ(animator->CurrentState(), c.expected) << "State " << c.state << " speed " << c.speed;
  }
}

// Poses after OnFrame, before OnAfterFrame; a pause freezes it.
class Layer : public engine::Component {
 public:
  Entity* arm = nullptr;
  // The start value of -1 lets the check for a positive height fail if OnAfterFrame never ran.
  float seenInAfterFrame = -1.0f;
  void OnFrame() override { Find<Animator>()->SetInteger("State", 1); }
  void OnAfterFrame() override {
    seenInAfterFrame = arm->GetTransform().LocalPosition().y;
    // Procedural motion on top: the animator writes the pose fresh next frame.
    arm->GetTransform().SetLocalPosition(arm->GetTransform().LocalPosition() + Vec3(0.0f, 100.0f, 0.0f));
  }
};

TEST_F(AnimatorFixture, PosesBetweenFrameAndAfterFrameOnGameTime) {
  Layer& layer = root.Add<Layer>();
  layer.arm = &arm;
  app.RunFrames(1);
  EXPECT_EQ(animator->CurrentState(), "Raise");  // set in OnFrame, seen the same frame
  // A single frame is about a twelfth of the 0.2 s fade, so the arm has left 0 but is still far
  // from 2.
  EXPECT_GT(layer.seenInAfterFrame, 0.0f);
  EXPECT_LT(layer.seenInAfterFrame, 1.0f);
  app.RunFrames(30);
  EXPECT_NEAR(layer.seenInAfterFrame, 2.0f, 1e-5f);
  // The offset of 100 was added in more than thirty frames but shows up once, because the animator
  // overwrites the position before Layer adds to it again.
  EXPECT_NEAR(ArmPosition().y, 102.0f, 1e-4f);

  // Layer still sets State to 1, so Walk fades straight back to Raise. After six frames that fade
  // is half done, and the pause is tested on an arm in motion rather than on a settled pose.
  animator->Play("Walk");
  app.RunFrames(6);
  const float before = layer.seenInAfterFrame;
  world.GetTime().SetTimeScale(0.0f);
  app.RunFrames(10);
  EXPECT_FLOAT_EQ(layer.seenInAfterFrame, before);
}

TEST_F(AnimatorFixture, ACopyAnimatesItsOwnChildren) {
  // Keeps the copy from returning to Idle and also gives it a value to inherit that differs from
  // the default.
  animator->SetInteger("State", 99);
  Entity& copy = scene.Copy(root);
  Animator* copied = copy.GetTransform().Owner().Find<Animator>();
  ASSERT_NE(copied, nullptr);
  ASSERT_TRUE(copied->HasController()) << copied->BindError();
  EXPECT_EQ(copied->GetInteger("State"), 99);
  ASSERT_TRUE(copied->Play("Once"));
  // Only the copy is evaluated, so the original arm staying at 0 shows that the copy moves
  // children of its own.
  copied->Evaluate(1.0f);
  EXPECT_NEAR(copy.FindChild("Body/Arm")->GetTransform().LocalPosition().y, 1.0f, 1e-5f);
  EXPECT_NEAR(ArmPosition().y, 0.0f, 1e-5f);
}

TEST_F(AnimatorFixture, MissingPathIsRefusedWithItsName) {
  // The controller itself is valid: whether a path exists depends on the hierarchy, so it is
  // checked when an animator binds and not while the JSON is read.
  json doc = {{"states", json::array({{{"name", "A"}, {"clip", ConstantClip("Body/Missing", Vec3(1.0f))}}})}};
  std::string error;
  auto controller = engine::AnimationController::FromJson(doc, error);
  ASSERT_TRUE(controller) << error;
  errors.clear();
  animator->SetController(controller);
  EXPECT_FALSE(animator->HasController());
  EXPECT_EQ(animator->BindError(), "Animator on \"Wizard\": the controller animates the missing path \"Body/Missing\"");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], animator->BindError());
  EXPECT_EQ(animator->CurrentState(), "");
  animator->Evaluate(0.1f);  // does nothing

  // Once the child exists, Rebind takes it up.
  scene.CreateEntity("Missing", &body.GetTransform());
  // No controller is passed again, so the refused one must have been kept for this second attempt.
  EXPECT_TRUE(animator->Rebind());
  animator->Evaluate(0.1f);
  EXPECT_NEAR(body.FindChild("Missing")->GetTransform().LocalPosition().x, 1.0f, 1e-6f);
}

TEST_F(AnimatorFixture, BrokenResourceLogsOneErrorAndTheAnimatorDoesNothing) {
  // This is well-formed JSON of the wrong shape: the states are a number instead of a list.
  world.GetResources().Register("Test/Broken", json{{"states", 3}});
  errors.clear();
  animator->SetController("Test/Broken");
  EXPECT_FALSE(animator->HasController());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"Test/Broken\""), std::string::npos) << errors[0];
  // The failure is reported when the controller is set, and later frames must not repeat it.
  app.RunFrames(3);
  EXPECT_EQ(errors.size(), 1u);
}

TEST(AnimationControllerJson, BadControllersAreRefusedWithTheirMessage) {
  const auto clip = [](const char* path = "A") { return ConstantClip(path, Vec3(0.0f)); };
  const json params = json::array({{{"name", "S"}, {"type", "int"}}, {{"name", "F"}, {"type", "float"}}});
  // Starts from a valid controller and replaces whole top-level fields, so a row that gives states
  // drops the default Idle state instead of adding to it.
  const auto with = [&](json extra) {
    json doc = {{"parameters", params}, {"states", json::array({{{"name", "Idle"}, {"clip", clip()}}})}};
    doc.update(extra);
    return doc;
  };
  // A message may be just the telling part of the full text, since it is searched for within the
  // error.
  const struct {
    json doc;
    const char* message;
  } cases[] = {
      {json::object(), "AnimationController: has no states"},
      {with({{"colour", 1}}), "AnimationController: unknown field \"colour\""},
      {with({{"transitions", json::array({{{"to", "Idle"}, {"conditions", json::array({{{"parameter", "Nope"}, {"equals", 1}}})}}})}}),
       "names the missing parameter \"Nope\""},
      {with({{"states", json::array({{{"name", "Idle"}, {"speedParameter", "Pace"}, {"clip", clip()}}})}}),
       "field \"speedParameter\" names the missing parameter \"Pace\""},
      {with({{"states", json::array({{{"name", "Idle"}, {"speedParameter", "S"}, {"clip", clip()}}})}}),
       "names \"S\", which is not a float parameter"},
      {with({{"states", json::array({{{"name", "Idle"}, {"blend", {{"parameter", "Blend"}, {"clips", json::array()}}}}})}}),
       "names the missing parameter \"Blend\""},
      {with({{"states", json::array({{{"name", "Idle"}}})}}), "needs exactly one of \"clip\" and \"blend\""},
      {with({{"defaultState", "Run"}}), "field \"defaultState\" names the missing state \"Run\""},
      {with({{"transitions", json::array({{{"to", "Run"}, {"conditions", json::array({{{"parameter", "S"}, {"equals", 1}}})}}})}}),
       "field \"to\" names the missing state \"Run\""},
      {with({{"transitions", json::array({{{"to", "Idle"}, {"conditions", json::array({{{"parameter", "F"}, {"equals", 1}}})}}})}}),
       "field \"equals\" needs an int parameter"},
      {with({{"states", json::array({{{"name", "Idle"},
                                      {"clip", {{"length", 1}, {"curves", json::array({{{"path", "A"}, {"position", {{0.5, 0, 0, 0}, {0.2, 0, 0, 0}}}}})}}}}})}}),
       "key 1 is not after the key before it"},
      {with({{"states", json::array({{{"name", "Idle"},
                                      {"clip", {{"length", 1}, {"curves", json::array({{{"path", "A"}, {"scale", {{2.0, 0, 0, 0}}}}})}}}}})}}),
       "key 0 lies outside the clip"},
      {with({{"states", json::array({{{"name", "Idle"},
                                      {"clip", {{"length", 1}, {"curves", json::array({{{"path", "A"}, {"rotation", {{0, 0, 0}}}}})}}}}})}}),
       "key 0 must be [time, 3 numbers]"},
      {with({{"states", json::array({{{"name", "Idle"}, {"clip", clip()}}, {{"name", "Idle"}, {"clip", clip()}}})}}),
       "field \"name\" repeats \"Idle\""},
  };
  for (const auto& c : cases) {
    std::string error;
    // A refusal has two parts, and both are checked: no controller comes back, and the error text
    // names the cause.
    EXPECT_EQ(engine::AnimationController::FromJson(c.doc, error), nullptr) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << "expected: " << c.message << "\n   got: " << error;
  }
}

TEST(AnimationControllerJson, EulerOrderIsRollPitchYaw) {
  const engine::Quat q = engine::AnimationEulerDegrees(Vec3(90.0f, 90.0f, 0.0f));
  // Pitch 90 about X turns forward to down, then yaw 90 about Y leaves down as down.
  const Vec3 f = q * engine::Forward;
  // This tells the two orders apart: with yaw applied first, forward would turn to +X, the pitch
  // about X would leave it there, and y would be 0.
  EXPECT_NEAR(f.y, -1.0f, 1e-5f);
  const engine::Quat yaw = engine::AnimationEulerDegrees(Vec3(0.0f, 90.0f, 0.0f));
  // Yaw alone fixes the sign of the rotation: +90 degrees turns forward towards +X and not towards
  // -X.
  EXPECT_NEAR((yaw * engine::Forward).x, 1.0f, 1e-5f);
}

}  // namespace
