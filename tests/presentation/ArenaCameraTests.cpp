// The follow camera and its shake on a small scene with the real components and a manual clock:
// how shakes combine, cap, fade and obey the player's setting; how the camera follows on game
// time (and holds while paused), eases its look at a networked target on real time, and holds
// still without a target.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/INetworkedParticipantQuery.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/CameraShakeController.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/shell/GameSettings.h"

namespace game {
namespace {

using engine::Vec3;

constexpr double Step = 1.0 / 60.0;
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Stands in for the networked participant on a target's parent.
struct NetworkedStub : engine::Component, INetworkedParticipantQuery {
  bool IsBot() const override { return false; }
  bool IsLocalHuman() const override { return true; }
  bool IsActiveInRound() const override { return true; }
};

// A camera object with the shake and the follow camera, and a target standing at the origin.
struct CameraRig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity* camera = nullptr;
  engine::Entity* target = nullptr;
  CameraShakeController* shake = nullptr;
  ArenaCameraController* follow = nullptr;

  explicit CameraRig(bool networkedTarget = false, bool withShake = true) {
    engine::Scene::BuildScope build(world.GetScene());
    engine::Entity* holder = nullptr;
    if (networkedTarget) {
      holder = &world.GetScene().CreateEntity("NetworkedWizard");
      holder->Add<NetworkedStub>();
    }
    target = &world.GetScene().CreateEntity("Target", holder ? &holder->GetTransform() : nullptr);
    camera = &world.GetScene().CreateEntity("Main Camera");
    camera->GetTransform().SetPositionAndRotation({0, 12, -10}, engine::LookRotation(Vec3(0, 1, 0) - Vec3(0, 12, -10)));
    if (withShake) shake = &camera->Add<CameraShakeController>();
    follow = &camera->AddWith<ArenaCameraController>([&](ArenaCameraController& c) { c.target = target; });
  }

  float Now() { return world.GetTime().UnscaledTime(); }
  Vec3 CameraPosition() const { return camera->GetTransform().Position(); }
  // Where the camera looks: the point along its forward nearest to `point`.
  float LookMiss(const Vec3& point) const {
    const Vec3 eye = CameraPosition();
    const Vec3 forward = camera->GetTransform().Forward();
    const Vec3 to = point - eye;
    return engine::Magnitude(to - forward * glm::dot(to, forward));
  }
};

// ---- the shake ------------------------------------------------------------------------------

TEST(CameraShake, OverlappingShakesCombineAsTheRootOfSquaresCappedAndEndAtTheLaterEnd) {
  CameraRig rig;
  const float now = rig.Now();
  rig.shake->Shake(0.15f, 0.14f);
  rig.shake->Shake(0.21f, 0.2f);
  EXPECT_FLOAT_EQ(rig.shake->CurrentIntensity(), 0.25f) << "√(0.15² + 0.21²) ≈ 0.258 is capped";
  EXPECT_FLOAT_EQ(rig.shake->EndTime(), now + 0.2f);
  rig.shake->Shake(0.01f, 0.05f);
  EXPECT_FLOAT_EQ(rig.shake->EndTime(), now + 0.2f) << "a shorter shake never shortens the running one";

  CameraRig uncapped;
  uncapped.shake->maximumIntensity = 1.0f;
  uncapped.shake->Shake(0.15f, 0.14f);
  uncapped.shake->Shake(0.21f, 0.2f);
  EXPECT_NEAR(uncapped.shake->CurrentIntensity(), std::sqrt(0.15f * 0.15f + 0.21f * 0.21f), 1e-6f);
}

TEST(CameraShake, TheOffsetFollowsTwoNoiseCurvesAndFadesOverTheLastFifthOfASecond) {
  CameraRig rig;
  rig.app.RunFrames(3);
  rig.shake->Shake(0.07f, 0.1f);
  // 0.1 s left of a 0.2 s fade: half amplitude from the start.
  const float u = rig.Now();
  const float t = u * rig.shake->shakeFrequency;
  const Vec3 offset = rig.shake->EvaluateOffset();
  const float amplitude = 0.5f * 0.07f;
  EXPECT_NEAR(offset.x, (2.0f * engine::PerlinNoise(rig.shake->seed, t) - 1.0f) * amplitude, 1e-6f);
  EXPECT_NEAR(offset.y, (2.0f * engine::PerlinNoise(rig.shake->seed + 17.3f, t) - 1.0f) * amplitude, 1e-6f);
  EXPECT_EQ(offset.z, 0.0f);
  EXPECT_GT(std::fabs(offset.x) + std::fabs(offset.y), 0.0f);

  // The bound shrinks with the time left, then the shake is over and reads zero.
  float lastBound = amplitude;
  while (rig.Now() < u + 0.1f) {
    rig.app.Frame(Step);
    const float bound = std::clamp((u + 0.1f - rig.Now()) / 0.2f, 0.0f, 1.0f) * 0.07f;
    const Vec3 o = rig.shake->EvaluateOffset();
    EXPECT_LE(std::fabs(o.x), bound + 1e-6f);
    EXPECT_LE(std::fabs(o.y), bound + 1e-6f);
    EXPECT_LE(bound, lastBound + 1e-6f);
    lastBound = bound;
  }
  rig.app.Frame(Step);
  EXPECT_EQ(rig.shake->EvaluateOffset(), Vec3(0.0f));
  EXPECT_EQ(rig.shake->CurrentIntensity(), 0.0f);
}

TEST(CameraShake, ASpentShakeCountsAsZeroEvenWhenNobodyReadItOut) {
  // The camera holds still (spectating the arena) and reads no offset while a shake runs out.
  CameraRig rig;
  rig.follow->SetTarget(nullptr);
  rig.shake->Shake(0.2f, 0.1f);
  rig.app.RunFor(1.0, Step);
  rig.shake->Shake(0.07f, 0.1f);
  EXPECT_FLOAT_EQ(rig.shake->CurrentIntensity(), 0.07f) << "not √(0.2² + 0.07²) from a shake long over";
}

TEST(CameraShake, TheSettingOffIgnoresRequestsAndStopsARunningShakeAtOnce) {
  CameraRig rig;
  rig.shake->Shake(0.2f, 1.0f);
  rig.app.Frame(Step);
  EXPECT_NE(rig.shake->EvaluateOffset(), Vec3(0.0f));
  GameSettings::SetCameraShakeEnabled(false);
  EXPECT_EQ(rig.shake->EvaluateOffset(), Vec3(0.0f));
  rig.shake->Shake(0.2f, 1.0f);
  EXPECT_EQ(rig.shake->CurrentIntensity(), 0.0f);
  // Back on, the stopped shake does not come back; a new request shakes again.
  GameSettings::SetCameraShakeEnabled(true);
  EXPECT_EQ(rig.shake->EvaluateOffset(), Vec3(0.0f));
  rig.shake->Shake(0.1f, 1.0f);
  EXPECT_FLOAT_EQ(rig.shake->CurrentIntensity(), 0.1f);
}

TEST(CameraShake, RequestsWithoutAPositiveFiniteIntensityAndDurationAreIgnored) {
  struct Case {
    float intensity, duration;
  };
  for (const Case c : {Case{0.0f, 1.0f}, Case{-0.1f, 1.0f}, Case{0.1f, 0.0f}, Case{0.1f, -1.0f}, Case{Nan, 1.0f},
                       Case{0.1f, Nan}, Case{Inf, 1.0f}, Case{0.1f, Inf}, Case{-Inf, -Inf}}) {
    CameraRig rig;
    rig.shake->Shake(c.intensity, c.duration);
    EXPECT_EQ(rig.shake->CurrentIntensity(), 0.0f) << c.intensity << " for " << c.duration;
    EXPECT_EQ(rig.shake->EndTime(), 0.0f) << c.intensity << " for " << c.duration;
    rig.app.Frame(Step);
    EXPECT_EQ(rig.shake->EvaluateOffset(), Vec3(0.0f));
    EXPECT_TRUE(engine::IsFinite(rig.CameraPosition()));
  }
  // A broken cap still keeps the offset finite and bounded.
  CameraRig rig;
  rig.shake->maximumIntensity = Nan;
  rig.shake->Shake(5.0f, 1.0f);
  EXPECT_FLOAT_EQ(rig.shake->CurrentIntensity(), 0.25f);
}

TEST(CameraShake, TheSceneHasOneInstanceWhileItLives) {
  CameraRig rig;
  EXPECT_EQ(CameraShakeController::Instance(), rig.shake);
  rig.world.GetScene().Destroy(*rig.camera);
  rig.app.Frame(Step);
  EXPECT_EQ(CameraShakeController::Instance(), nullptr);
}

// ---- the follow camera ----------------------------------------------------------------------

TEST(ArenaCamera, FollowsItsTargetSmoothlyOnGameTimeAndLooksAboveIt) {
  CameraRig rig;
  rig.app.Frame(Step);
  EXPECT_NEAR(engine::Magnitude(rig.CameraPosition() - Vec3(0, 12, -10)), 0.0f, 1e-4f);
  EXPECT_LT(rig.LookMiss({0, 1, 0}), 1e-3f);

  rig.target->GetTransform().SetPosition({6, 0, 4});
  rig.app.Frame(Step);
  const Vec3 goal = Vec3(6, 0, 4) + rig.follow->offset;
  const float firstGap = engine::Magnitude(rig.CameraPosition() - goal);
  EXPECT_GT(firstGap, 0.5f) << "a smoothed step, not a jump";
  EXPECT_LT(firstGap, engine::Magnitude(Vec3(6, 0, 4)));
  EXPECT_LT(rig.LookMiss({6, 1, 4}), 1e-3f) << "offline the look point jumps to the target";

  // About the smoothing time later most of the way, and within a second all of it, never past.
  rig.app.RunFor(0.15, Step);
  EXPECT_LT(engine::Magnitude(rig.CameraPosition() - goal), 0.5f * firstGap);
  rig.app.RunFor(1.0, Step);
  EXPECT_LT(engine::Magnitude(rig.CameraPosition() - goal), 1e-3f);
  EXPECT_LE(rig.CameraPosition().x, 6.0f + 1e-4f);
}

TEST(ArenaCamera, HoldsStillWhileTheGameIsPausedAndResumesAfter) {
  CameraRig rig;
  rig.app.Frame(Step);
  rig.world.GetTime().SetTimeScale(0.0f);
  rig.target->GetTransform().SetPosition({5, 0, 0});
  const Vec3 before = rig.CameraPosition();
  rig.app.RunFor(0.5, Step);
  EXPECT_EQ(rig.CameraPosition(), before);
  rig.world.GetTime().SetTimeScale(1.0f);
  rig.app.RunFor(1.0, Step);
  EXPECT_NEAR(rig.CameraPosition().x, 5.0f, 1e-3f);
}

TEST(ArenaCamera, AddsTheShakeOffsetToTheSmoothedPosition) {
  CameraRig rig;
  rig.app.Frame(Step);
  rig.shake->Shake(0.25f, 1.0f);
  float largest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    rig.app.Frame(Step);
    const Vec3 off = rig.CameraPosition() - rig.follow->SmoothedPosition();
    EXPECT_EQ(off.z, 0.0f);
    EXPECT_LE(std::fabs(off.x), 0.25f + 1e-5f);
    EXPECT_LE(std::fabs(off.y), 0.25f + 1e-5f);
    largest = std::max(largest, std::fabs(off.x) + std::fabs(off.y));
  }
  EXPECT_GT(largest, 0.02f) << "the camera visibly shakes";
  // A paused match still shakes out (real time), while the follow itself holds.
  rig.world.GetTime().SetTimeScale(0.0f);
  rig.shake->Shake(0.2f, 0.5f);
  const Vec3 held = rig.follow->SmoothedPosition();
  rig.app.RunFrames(5, Step);
  EXPECT_EQ(rig.follow->SmoothedPosition(), held);
  EXPECT_NE(rig.CameraPosition(), held);
  rig.app.RunFor(1.0, Step);
  EXPECT_EQ(rig.CameraPosition(), held);
}

TEST(ArenaCamera, EasesItsLookAtANetworkedTargetOnRealTime) {
  CameraRig rig(/*networkedTarget=*/true);
  rig.app.Frame(Step);
  rig.world.GetTime().SetTimeScale(0.0f);  // the follow holds; the look still eases
  rig.target->GetTransform().SetPosition({3, 0, 0});
  const Vec3 before = rig.follow->SmoothedLookTarget();
  rig.app.Frame(Step);
  const float blend = 1.0f - std::exp(-float(Step) / rig.follow->followSmoothTime);
  const Vec3 expected = before + (Vec3(3, 1, 0) - before) * blend;
  EXPECT_NEAR(engine::Magnitude(rig.follow->SmoothedLookTarget() - expected), 0.0f, 1e-3f);
  rig.app.RunFor(1.5, Step);
  EXPECT_NEAR(engine::Magnitude(rig.follow->SmoothedLookTarget() - Vec3(3, 1, 0)), 0.0f, 1e-3f);
  EXPECT_LT(rig.LookMiss({3, 1, 0}), 1e-3f);
}

TEST(ArenaCamera, WithoutATargetKeepsItsPlaceAndOrientation) {
  CameraRig rig;
  rig.target->GetTransform().SetPosition({4, 0, 4});
  rig.app.RunFor(0.3, Step);
  rig.follow->SetTarget(nullptr);
  const Vec3 place = rig.CameraPosition();
  const engine::Quat turn = rig.camera->GetTransform().Rotation();
  EXPECT_EQ(rig.follow->FollowVelocity(), Vec3(0.0f));
  EXPECT_EQ(rig.follow->SmoothedPosition(), place);
  EXPECT_NEAR(engine::Magnitude(rig.follow->SmoothedLookTarget() - (place + rig.camera->GetTransform().Forward())), 0.0f,
              1e-5f);
  rig.target->GetTransform().SetPosition({-4, 0, 0});
  rig.app.RunFor(0.5, Step);
  EXPECT_EQ(rig.CameraPosition(), place);
  EXPECT_EQ(rig.camera->GetTransform().Rotation(), turn);

  // A new target: the glide starts from where the camera is, velocity zero, look point on it.
  rig.follow->SetTarget(rig.target);
  EXPECT_EQ(rig.follow->SmoothedPosition(), place);
  EXPECT_EQ(rig.follow->FollowVelocity(), Vec3(0.0f));
  EXPECT_EQ(rig.follow->SmoothedLookTarget(), Vec3(-4, 1, 0));
  rig.app.RunFor(1.0, Step);
  EXPECT_NEAR(engine::Magnitude(rig.CameraPosition() - (Vec3(-4, 0, 0) + rig.follow->offset)), 0.0f, 1e-3f);
}

TEST(ArenaCamera, BrokenInputNeverBreaksTheCamera) {
  // No shake controller, a target flung to a non-finite place, a target that goes away.
  CameraRig rig(/*networkedTarget=*/false, /*withShake=*/false);
  rig.app.Frame(Step);
  EXPECT_EQ(rig.follow->shakeController.Get(), nullptr);
  const Vec3 place = rig.CameraPosition();
  rig.target->GetTransform().SetPosition({Nan, 0, Inf});
  rig.app.RunFrames(5, Step);
  EXPECT_EQ(rig.CameraPosition(), place);
  EXPECT_TRUE(engine::IsFinite(rig.camera->GetTransform().Rotation()));
  rig.target->GetTransform().SetPosition({1, 0, 1});
  rig.app.RunFor(1.0, Step);
  EXPECT_NEAR(rig.CameraPosition().x, 1.0f, 1e-3f);
  rig.world.GetScene().Destroy(*rig.target);
  rig.app.RunFrames(3, Step);
  EXPECT_EQ(rig.follow->Target(), nullptr);
  EXPECT_TRUE(engine::IsFinite(rig.CameraPosition()));
}

TEST(ArenaCamera, BringsTheSpectatorFlowAlongWhenMissing) {
  CameraRig rig;
  EXPECT_NE(rig.camera->Find<EliminationSpectatorController>(), nullptr);
  EXPECT_EQ(rig.follow->shakeController.Get(), rig.shake);
}

}  // namespace
}  // namespace game
