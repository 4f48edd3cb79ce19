// The movement rule replayed twice: through PlayerMovement on a real physics body, and through
// PlayerMovementSimulation::Step alone with its own state, the same commands and a scripted
// ground. Both must give the same velocities and facings step by step.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/gameplay/TestScene.h"
#include "game/gameplay/participant/PlayerMovementSimulation.h"

namespace game {
namespace {

using test::TestScene;
using Sim = PlayerMovementSimulation;

// What the body holds at one point of a physics step.
struct BodySample {
  engine::Vec3 velocity{0.0f};
  engine::Quat rotation = engine::IdentityRotation();
  float time = 0.0f;
};

// Reads the body every physics step, before (negative order) or after the movement.
class BodyProbe : public engine::Component {
 public:
  explicit BodyProbe(int order) : order_(order) {}
  int ExecutionOrder() const override { return order_; }
  void OnPhysicsStep() override {
    const auto* body = Find<engine::Rigidbody>();
    samples.push_back({body->LinearVelocity(), body->Rotation(), GetScene().GetWorld().GetTime().GameTime()});
  }
  std::vector<BodySample> samples;

 private:
  int order_;
};

// One command of a replay, given before the physics step it names; `repeat` gives it again
// for that many steps.
struct ReplayStep {
  engine::Vec2 move{0.0f};
  engine::Vec3 aim{0.0f, 0.0f, 1.0f};
  bool aiming = false;
  engine::Vec3 pull{0.0f};                // a gravity well's acceleration for this step
  float lock = 0.0f;                      // a knockback's steering lock, started now
  std::optional<engine::Vec3> shove;      // the knockback's velocity, set on the body now
  bool lift = false;                      // the body is carried high above the floor now
  int repeat = 1;
};

struct ReplayCase {
  std::string name;
  std::vector<ReplayStep> steps;
};

std::vector<ReplayCase> Cases() {
  const engine::Vec3 east(1, 0, 0);
  const engine::Vec3 north(0, 0, 1);
  return {
      {"walk",
       {{.move = {1, 0}, .aim = east, .repeat = 20},
        {.move = {0.3f, 0.4f}, .repeat = 10},
        {.move = {3, 4}, .repeat = 10},  // longer than 1: walked at unit length
        {.move = {0, 0}, .repeat = 5}}},
      {"turn",
       {{.move = {0, -1}, .repeat = 20},  // half a turn at 540 degrees per second
        {.move = {0, 1}, .aim = east, .aiming = true, .repeat = 10},
        {.move = {0.1f, 0}, .repeat = 5},  // too short to turn the body
        {.move = {-1, -1}, .aim = {0, 5, 2}, .repeat = 12}}},
      {"attraction",
       {{.move = {1, 0}, .pull = {100, 0, 0}, .repeat = 30},  // walk plus pull capped at 14
        {.move = {1, 0}, .repeat = 25},                       // the pull fades at 18 per second
        {.move = {0, 0}, .pull = {0, 0, -20}, .repeat = 10},
        {.move = {0, 1}, .pull = {3, 50, 0}, .repeat = 5}}},
      {"knockback lock",
       {{.move = {1, 0}, .repeat = 5},
        {.move = {0, 1}, .lock = 0.3f, .shove = engine::Vec3(8, 0, 3)},
        {.move = {0, 1}, .pull = {20, 0, 0}, .repeat = 5},
        {.move = {-1, 0}, .lock = 0.05f},  // a shorter lock never shortens the longer one
        {.move = {-1, 0}, .aim = north, .aiming = true, .repeat = 20}}},
      {"airborne",
       {{.move = {1, 0}, .repeat = 5},
        {.move = {0, 1}, .lift = true},
        {.move = {0, 1}, .repeat = 9},  // walking does not steer in the air
        {.move = {0, 1}, .aim = east, .aiming = true, .pull = {30, 0, 0}, .repeat = 10}}},
  };
}

TEST(MovementReplayTests, ComponentOnPhysicsAndThePureStepGiveTheSameVelocitiesAndFacings) {
  for (const ReplayCase& replay : Cases()) {
    SCOPED_TRACE(replay.name);
    TestScene t;
    // West of the centre, so that no case walks off the fixed platform into the Void (whose
    // hold on the body is the authority's, not the movement's).
    const engine::Vec3 start(-6, 1, 0);
    PlayerElimination& participant = t.AddParticipant("P0", start);
    t.Configure({&participant});
    t.Step(10);  // settle on the floor
    auto& source = *participant.Find<ParticipantCommandSource>();
    auto& movement = *participant.Find<PlayerMovement>();
    auto& body = *participant.Find<engine::Rigidbody>();
    auto& before = participant.Owner().Add<BodyProbe>(-100);
    auto& after = participant.Owner().Add<BodyProbe>(100);

    // The pure side starts where the component stands after settling and then keeps its own
    // attraction, lock and facing.
    Sim::State state;
    state.facing = body.Rotation();
    state.attractionVelocity = movement.AttractionVelocity();
    Sim::Command command = movement.StoredCommand();
    const Sim::Tuning tuning = movement.CurrentTuning();
    bool grounded = true;

    int stepIndex = 0;
    for (const ReplayStep& step : replay.steps) {
      for (int r = 0; r < step.repeat; ++r, ++stepIndex) {
        SCOPED_TRACE("step " + std::to_string(stepIndex));
        // The same commands to both sides.
        const float now = t.world.GetTime().GameTime();
        ASSERT_TRUE(source.SubmitMove(step.move, step.aim, step.aiming));
        command.moveInput = Sim::StoredMoveInput(step.move, state.movementEnabled);
        command.aimDirection = Sim::StoredAim(command.aimDirection, step.aim);
        command.isAiming = step.aiming;
        movement.QueueAuthoritativeAttraction(step.pull);
        state.pendingAttraction = Sim::GatheredAttraction(state.pendingAttraction, step.pull);
        movement.SuspendMovementControl(step.lock);
        state.controlResumeTime = Sim::ExtendedLock(state.controlResumeTime, now, step.lock);
        if (step.shove) body.SetLinearVelocity(*step.shove);
        if (step.lift) {
          const engine::Vec3 p = participant.GetTransform().Position();
          participant.GetTransform().SetPosition({p.x, 30, p.z});
          grounded = false;
        }

        t.Step();
        ASSERT_EQ(before.samples.size(), after.samples.size());
        const BodySample& in = before.samples.back();
        const BodySample& out = after.samples.back();

        // The pure step sees the velocity physics left and the clock; nothing else of the scene.
        state.velocity = in.velocity;
        const Sim::StepResult result = Sim::Step(state, command, tuning, in.time, t.world.GetTime().FixedDeltaTime(),
                                                 [&] { return grounded; });
        state = result.state;
        const engine::Vec3 expectedVelocity = result.WritesVelocity() ? state.velocity : in.velocity;

        EXPECT_NEAR(glm::distance(out.velocity, expectedVelocity), 0.0f, 1e-5f);
        EXPECT_NEAR(engine::AngleBetween(body.Rotation(), state.facing), 0.0f, 0.01f);
        EXPECT_NEAR(glm::distance(movement.AttractionVelocity(), state.attractionVelocity), 0.0f, 1e-6f);
        EXPECT_EQ(movement.WasGrounded(), state.grounded);
      }
    }
    // Each case ends somewhere else than it began: the replay exercised the rule.
    EXPECT_GT(engine::AngleBetween(engine::IdentityRotation(), state.facing) +
                  glm::distance(participant.GetTransform().Position(), start),
              1.0f);
  }
}

TEST(MovementReplayTests, StepOutcomesFollowTheLockAndTheGround) {
  Sim::State state;
  Sim::Command command;
  command.moveInput = {1, 0};
  const Sim::Tuning tuning;
  int groundAsked = 0;
  const auto ground = [&](bool answer) {
    return [&groundAsked, answer] {
      ++groundAsked;
      return answer;
    };
  };

  state.controlResumeTime = 1.0f;
  state.pendingAttraction = {5, 0, 0};
  auto result = Sim::Step(state, command, tuning, 0.5f, 0.02f, ground(true));
  EXPECT_EQ(result.outcome, Sim::Outcome::Locked);
  EXPECT_EQ(groundAsked, 0);  // a locked step never probes the ground
  EXPECT_EQ(result.state.pendingAttraction, engine::Vec3(0.0f));  // consumed even when unused

  result = Sim::Step(state, command, tuning, 1.0f, 0.02f, ground(false));
  EXPECT_EQ(result.outcome, Sim::Outcome::Airborne);
  EXPECT_FALSE(result.WritesVelocity());
  EXPECT_FALSE(result.turned);
  EXPECT_EQ(Sim::Step(state, command, tuning, 1.0f, 0.02f, {}).outcome, Sim::Outcome::Airborne);  // no probe: no ground
  command.isAiming = true;
  EXPECT_TRUE(Sim::Step(state, command, tuning, 1.0f, 0.02f, ground(false)).turned);  // only aiming turns it

  state.velocity = {0, -3, 0};
  result = Sim::Step(state, command, tuning, 1.0f, 0.02f, ground(true));
  EXPECT_EQ(result.outcome, Sim::Outcome::Steered);
  EXPECT_EQ(result.state.velocity.y, -3.0f);  // the vertical velocity stays physics'
  EXPECT_TRUE(result.state.grounded);

  state.kinematic = true;
  state.attractionVelocity = {4, 0, 0};
  result = Sim::Step(state, command, tuning, 1.0f, 0.02f, ground(true));
  EXPECT_EQ(result.outcome, Sim::Outcome::Inert);
  EXPECT_FALSE(result.StopsSpin());
  EXPECT_EQ(result.state.attractionVelocity, engine::Vec3(0.0f));
}

}  // namespace
}  // namespace game
