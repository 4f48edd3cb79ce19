/*
 * Drives the arena collapse controller inside a real scene and reads the outcome from its
 * snapshot, its colliders and the recording fakes. Build has to run first in a test, since it
 * creates the objects behind the fixture's pointers. The authority side then goes through
 * PrepareRound and TickAuthority, with the clock passed in by hand, while the client side goes
 * through ApplyRemote or a snapshot left in the hub for the frames to pick up. Both paths end in
 * the same snapshot, from which the safe extents and the enabled ground follow.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "ArenaTestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/IArenaStateChannel.h"
#include "game/arena/IArenaView.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/ISimulationRole.h"

namespace {

using engine::Entity;
using engine::Vec3;
using game::ArenaSnapshot;
using game::GameMode;
using game::OrvelleCollapseController;

// Stores snapshots by value, so an entry keeps what was passed at that moment even after the
// controller's own snapshot has moved on.
struct RecordingView : engine::Component, game::IArenaView {
  void Apply(const game::ArenaDefinition& arena, const ArenaSnapshot& snapshot) override {
    applied.push_back(snapshot);
    arenaIds.push_back(arena.ArenaId());
  }
  void Clear() override { ++clears; }
  std::vector<ArenaSnapshot> applied;
  std::vector<int> arenaIds;
  int clears = 0;
};

// The flag is what separates host from client: both sides have this component, and the
// controller's authority follows the answer given here.
struct FakeRoundDriver : engine::Component, game::ISimulationRole {
  bool host = true;
  bool HasSimulationAuthority() const override { return host; }
};

// The two directions are kept apart: published collects what the controller writes, while state is
// what a test offers it to read. A write is not copied into state, so a host never reads its own
// snapshot back from this fake.
struct FakeHub : engine::Component, game::IArenaStateChannel {
  void ServerSetArena(const ArenaSnapshot& snapshot) override { published.push_back(snapshot); }
  ArenaSnapshot ArenaState() const override { return state; }
  ArenaSnapshot state;
  std::vector<ArenaSnapshot> published;
};

// Offline has neither round driver nor hub. Host and Client have both and differ only in the
// driver's flag.
enum class Side { Offline, Host, Client };

// A scene with the fixed platform, the controller and its view; online sides add a round driver
// and a hub. The catalog holds two test arenas, ids 7 and 8.
class CollapseControllerScene : public ::testing::Test {
 protected:
  // A selected value of 0 stands for no request; it is also what Pending returns once a choice has
  // been consumed.
  void Build(Side side = Side::Offline, std::int32_t selected = 0) {
    world.World().GetResources().Register(
        "ArenaCatalog", {{"arenas", {arena_test::GoodArenaJson(7), arena_test::GoodArenaJson(8)}}});
    // Has to come before the controller is created, because the controller consumes the pending
    // choice when it wakes.
    game::ArenaSelection::Select(selected);
    engine::Scene& scene = world.World().GetScene();
    // Stays open until Build returns, so the view, driver and hub that are added after the
    // controller still belong to the same build.
    engine::Scene::BuildScope build(scene);
    platform = &scene.CreateEntity("FixedPlatform");
    visuals = &scene.CreateEntity("FixedVisuals");
    Entity& arenaObject = scene.CreateEntity("Arena");
    controller = &arenaObject.AddWith<OrvelleCollapseController>(
        [&](OrvelleCollapseController& c) { c.Configure(platform, visuals); });
    view = &arenaObject.Add<RecordingView>();
    if (side != Side::Offline) {
      Entity& match = scene.CreateEntity("Match");
      match.AddWith<FakeRoundDriver>([&](FakeRoundDriver& d) { d.host = side == Side::Host; });
      hub = &match.Add<FakeHub>();
    }
  }

  // Phase and mask are separate arguments so that a test can make them disagree. In a matching
  // pair each phase clears the highest remaining bit: phase 0 goes with 0b1111, 1 with 0b0111, 2
  // with 0b0011 and 3 with 0b0001. A warning region of -1 means that none is announced.
  static ArenaSnapshot Remote(int phase, int mask, int round = 1, int layout = 1) {
    ArenaSnapshot s;
    s.ArenaId = 7;
    s.LayoutId = layout;
    s.Phase = phase;
    s.SafeRegionMask = mask;
    s.WarningRegion = -1;
    s.Round = round;
    return s;
  }

  // Enabled ground boxes (pillars = false) or pillars (true) of one region.
  int EnabledInRegion(int region, bool pillars = false) const {
    int n = 0;
    for (const auto& [collider, r] : controller->Geometry().Colliders()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test on the entity's name.
      const bool isPillar = collider->Owner().Name().rfind("Pillar", 0) == 0;
      if (r == region && isPillar == pillars && collider->Enabled()) ++n;
    }
    return n;
  }

  // Runs the timeline from `start` until `phase` regions have collapsed.
  void CollapseUntil(int phase, double start) {
    // The first playing tick sets the first collapse time, 20 s after start in the test arenas;
    // the loop then moves the clock towards it.
    controller->TickAuthority(true, start);
    // The 1000 s bound ends the loop if the phase is never reached, so the caller's checks fail
    // instead of the test hanging. With start 0 and half-second steps, phase 1 appears in the tick
    // at t = 20.
    for (double t = start; controller->Snapshot().Phase < phase && t < start + 1000.0; t += 0.5) {
      controller->TickAuthority(true, t);
    }
  }

  // Declared before app, which is constructed from it, so the world also outlives the application
  // on teardown.
  arena_test::QuietWorld world{ORVELLE_TEST_RESOURCES_DIR};
  engine::Application app{world.World()};
  // These pointers own nothing: Build points them at objects created in the scene, and hub stays
  // null offline.
  Entity* platform = nullptr;
  Entity* visuals = nullptr;
  OrvelleCollapseController* controller = nullptr;
  RecordingView* view = nullptr;
  FakeHub* hub = nullptr;
};

TEST_F(CollapseControllerScene, SuddenSkorrunUsesTheFixedPlatform) {
  Build();
  controller->PrepareRound(GameMode::SuddenSkorrun, true, 1);
  EXPECT_FALSE(controller->IsDynamic());
  EXPECT_FALSE(controller->FullyCollapsed());
  EXPECT_EQ(controller->SafeExtent(), 10.0f);
  EXPECT_EQ(controller->BlinkExtent(), 9.0f);
  EXPECT_TRUE(platform->ActiveSelf());
  EXPECT_TRUE(visuals->ActiveSelf());
  EXPECT_FALSE(controller->Geometry().Root());
  EXPECT_FALSE(controller->Spawn(4, 0));
  EXPECT_GE(view->clears, 1);
  // The fixed test, with its hysteresis only when a clearance is asked for.
  EXPECT_TRUE(controller->Contains({9.95f, 1, 0}, 0.0f));
  EXPECT_FALSE(controller->Contains({9.95f, 1, 0}, 0.08f));
  // The point is at the centre of the platform, so its height of 0.4 is what puts it outside.
  EXPECT_FALSE(controller->Contains({0, 0.4f, 0}, 0.0f));
}

TEST_F(CollapseControllerScene, SurvivalBuildsTheSelectedArena) {
  Build(Side::Offline, 8);
  EXPECT_EQ(controller->RequestedArena(), 8);
  EXPECT_EQ(game::ArenaSelection::Pending(), 0);  // consumed when the controller woke
  EXPECT_EQ(controller->Presentation(), static_cast<game::IArenaView*>(view));

  controller->PrepareRound(GameMode::OrvelleSurvival, true, 1);
  ASSERT_TRUE(controller->IsDynamic());
  EXPECT_EQ(controller->Definition()->ArenaId(), 8);
  EXPECT_EQ(controller->Snapshot().Round, 1);
  EXPECT_FALSE(platform->ActiveSelf());
  EXPECT_FALSE(visuals->ActiveSelf());
  EXPECT_EQ(controller->SafeExtent(), 12.0f);
  // Spawn indices start at 0, so index 3 of a four-player match is the last entry of
  // fourPlayerSpawns.
  EXPECT_EQ(*controller->Spawn(4, 3), Vec3(7.5f, 1.2f, 7.5f));
  ASSERT_EQ(view->applied.size(), 1u);
  EXPECT_EQ(view->applied[0], controller->Snapshot());

  Entity* root = controller->Geometry().Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "ArenaGameplayGeometry");
  EXPECT_EQ(root->GetTransform().Parent(), &controller->GetTransform());
  const auto layout = controller->Definition()->ResolveLayout(controller->Snapshot().LayoutId);
  // The 13 ground boxes are one centre box and four sides for each of the three outer regions. The
  // layout is drawn by the controller, so the pillar count is looked up: four pillars give 17
  // colliders, three give 16.
  EXPECT_EQ(controller->Geometry().Colliders().size(), 13u + static_cast<std::size_t>(layout->Count()));
  EXPECT_TRUE(root->FindChild("North_Region2"));
  EXPECT_TRUE(root->FindChild("Center_Region0"));
  for (const auto& [collider, region] : controller->Geometry().Colliders()) {
    EXPECT_TRUE(collider->Enabled());
    EXPECT_FALSE(collider->isTrigger);
  }
}

TEST_F(CollapseControllerScene, UnknownRequestKeepsOneRandomArenaPerMatch) {
  Build(Side::Offline, 99);
  std::set<int> drawn;
  // Twenty matches make it very unlikely that one arena is never drawn: with an even draw that
  // happens about once in 500,000 runs.
  for (int match = 0; match < 20; ++match) {
    controller->PrepareRound(GameMode::OrvelleSurvival, true, 1);
    const int id = controller->Definition()->ArenaId();
    drawn.insert(id);
    for (int round = 2; round <= 4; ++round) {
      // The false argument marks a later round of the same match, which must keep the arena drawn
      // for round 1.
      controller->PrepareRound(GameMode::OrvelleSurvival, false, round);
      EXPECT_EQ(controller->Definition()->ArenaId(), id);
      EXPECT_EQ(controller->Snapshot().Round, round);
    }
  }
  EXPECT_EQ(drawn, (std::set<int>{7, 8}));
}

TEST_F(CollapseControllerScene, CollapseSwitchesCollidersAndANewRoundRebuildsThem) {
  Build();
  controller->PrepareRound(GameMode::OrvelleSurvival, true, 1);
  controller->TickAuthority(false, 100.0);  // not playing: the timeline waits
  EXPECT_EQ(controller->Snapshot().CollapseAt, 0.0);
  controller->TickAuthority(true, 100.0);
  EXPECT_EQ(controller->Snapshot().CollapseAt, 120.0);

  Entity* firstRoot = controller->Geometry().Root();
  // The warning lasts 5 s, so a collapse due at 120 announces region 3, the outermost one, at 115.
  controller->TickAuthority(true, 115.0);
  EXPECT_EQ(controller->Snapshot().WarningRegion, 3);
  controller->TickAuthority(true, 120.0);
  EXPECT_EQ(controller->Snapshot().SafeRegionMask, 0b0111);
  EXPECT_EQ(controller->Geometry().Root(), firstRoot);  // same round: switched, not rebuilt
  EXPECT_EQ(EnabledInRegion(3), 0);
  EXPECT_EQ(EnabledInRegion(2), 4);
  EXPECT_EQ(controller->SafeExtent(), 9.0f);

  controller->PrepareRound(GameMode::OrvelleSurvival, false, 2);
  EXPECT_NE(controller->Geometry().Root(), firstRoot);
  // Reads the old root after the rebuild, so it relies on the entity still existing here and being
  // switched off at once.
  EXPECT_FALSE(firstRoot->ActiveSelf());
  EXPECT_EQ(EnabledInRegion(3), 4);

  CollapseUntil(4, 300.0);
  EXPECT_TRUE(controller->FullyCollapsed());
  EXPECT_EQ(controller->SafeExtent(), 0.0f);
  EXPECT_EQ(controller->BlinkExtent(), 0.0f);
  EXPECT_FALSE(controller->Contains({0, 1, 0}, 0.0f));
  for (const auto& [collider, region] : controller->Geometry().Colliders()) EXPECT_FALSE(collider->Enabled());
}

TEST_F(CollapseControllerScene, CollapsedGroundDropsWhatStoodOnIt) {
  Build(Side::Offline, 7);
  controller->PrepareRound(GameMode::OrvelleSurvival, true, 1);
  engine::Scene& scene = world.World().GetScene();
  Entity& outer = scene.CreateEntity("OnRegion3");
  Entity& inner = scene.CreateEntity("OnRegion0");
  for (Entity* ball : {&outer, &inner}) {
    ball->AddWith<engine::SphereCollider>([](engine::SphereCollider& c) { c.radius = 0.4f; });
    ball->Add<engine::Rigidbody>();
  }
  // At 10.5 from the centre this ball stands between the extents 9 and 12, which is region 3. The
  // other one, at (1, 1), is within the innermost extent of 4.
  outer.GetTransform().SetPosition({0.0f, 1.2f, -10.5f});
  inner.GetTransform().SetPosition({1.0f, 1.2f, 1.0f});
  app.RunFor(1.0);
  // A ball of radius 0.4 resting at 0.9 puts the top of the ground at 0.5.
  EXPECT_NEAR(outer.GetTransform().Position().y, 0.9f, 0.05f);
  EXPECT_NEAR(inner.GetTransform().Position().y, 0.9f, 0.05f);

  // The collapse clock is passed in and does not depend on the second already simulated, so it can
  // start at 0 here.
  CollapseUntil(1, 0.0);
  app.RunFor(1.0);
  EXPECT_LT(outer.GetTransform().Position().y, 0.0f);
  EXPECT_NEAR(inner.GetTransform().Position().y, 0.9f, 0.05f);
}

TEST_F(CollapseControllerScene, PredictedMotionStopsAtEnabledPillarsOnly) {
  Build(Side::Client);
  controller->ApplyRemote(Remote(0, 0b1111));  // layout 1: a pillar at (5, 0)
  const Vec3 stopped = controller->Geometry().ConstrainPredictedMotion({0, 1, 0}, {8, 1, 0});
  // The pillar blocks as the square inscribed in its circle: half its side is 0.7 * 0.7071, about
  // 0.495. Taking that and the further 0.5 and 0.01 from the pillar's x of 5 stops the motion at
  // about 3.995.
  EXPECT_NEAR(stopped.x, 5.0f - 0.7f * std::sqrt(2.0f) / 2.0f - 0.5f - 0.01f, 1e-4f);
  controller->ApplyRemote(Remote(3, 0b0001));  // region 1 and its pillars gone
  // The target comes back unchanged although no ground is left at x = 8, so this call looks at
  // pillars and not at missing ground.
  EXPECT_EQ(controller->Geometry().ConstrainPredictedMotion({0, 1, 0}, {8, 1, 0}), Vec3(8, 1, 0));
}

TEST_F(CollapseControllerScene, ClientAppliesOnlyCheckedSnapshots) {
  Build(Side::Client);
  EXPECT_TRUE(controller->Online());
  EXPECT_FALSE(controller->HasAuthority());
  controller->PrepareRound(GameMode::OrvelleSurvival, true, 1);  // not the client's job
  EXPECT_FALSE(controller->IsDynamic());

  controller->ApplyRemote(Remote(2, 0b0011));
  ASSERT_TRUE(controller->IsDynamic());
  EXPECT_EQ(EnabledInRegion(2), 0);
  EXPECT_EQ(EnabledInRegion(1), 4);
  EXPECT_EQ(EnabledInRegion(1, true), 4);  // layout 1: the four pillars of region 1
  Entity* root = controller->Geometry().Root();

  // A refused snapshot must leave both the state and the built geometry as they were, so both are
  // kept for comparison.
  const ArenaSnapshot before = controller->Snapshot();
  controller->ApplyRemote(Remote(2, 0b0111));  // mask does not match the phase
  EXPECT_TRUE(world.LoggedErrorContaining("Invalid authoritative arena snapshot"));
  EXPECT_EQ(controller->Snapshot(), before);
  EXPECT_EQ(controller->Geometry().Root(), root);

  controller->ApplyRemote(Remote(1, 0b0111));  // lower phase in the same round: rebuilt
  EXPECT_NE(controller->Geometry().Root(), root);
  EXPECT_EQ(controller->Snapshot().Phase, 1);

  // A default snapshot means no arena, which sends the client back to the fixed platform.
  controller->ApplyRemote(ArenaSnapshot{});
  EXPECT_FALSE(controller->IsDynamic());
  EXPECT_TRUE(platform->ActiveSelf());
  EXPECT_FALSE(controller->Geometry().Root());
}

TEST_F(CollapseControllerScene, ClientFollowsTheHubAndReportsARefusalOnce) {
  Build(Side::Client);
  hub->state = Remote(0, 0b1111);
  app.RunFrames(2);
  EXPECT_EQ(controller->Snapshot(), hub->state);

  ArenaSnapshot bad = Remote(0, 0b1111);
  bad.WarningRegion = 40;
  hub->state = bad;
  // The bad snapshot stays in the hub for all ten frames, so a report per frame would show up as a
  // count of 10.
  app.RunFrames(10);
  int reports = 0;
  for (const auto& e : world.errors) reports += e == "Invalid authoritative arena snapshot" ? 1 : 0;
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(controller->Snapshot(), Remote(0, 0b1111));

  // A refusal must not block what follows: the next valid snapshot is taken within one frame.
  hub->state = Remote(1, 0b0111);
  app.RunFrames(1);
  EXPECT_EQ(controller->Snapshot().Phase, 1);
  EXPECT_TRUE(hub->published.empty());  // clients never write the hub
}

TEST_F(CollapseControllerScene, ASelfContradictingSnapshotInTheHubIsReportedOnce) {
  // A NaN time or "no arena" with fields set must neither re-apply nor re-report every frame.
  ArenaSnapshot nan = Remote(0, 0b1111);
  // NaN is not equal even to itself, so a plain comparison would see this snapshot as changed on
  // every frame.
  nan.CollapseAt = std::numeric_limits<double>::quiet_NaN();
  ArenaSnapshot fixedWithRound;
  fixedWithRound.Round = 3;
  Build(Side::Client);
  int round = 1;
  for (const ArenaSnapshot& bad : {nan, fixedWithRound}) {
    // The round goes up on each pass, so the second good snapshot differs from the one already
    // applied.
    const ArenaSnapshot good = Remote(0, 0b1111, round++);
    hub->state = good;
    app.RunFrames(2);
    ASSERT_EQ(controller->Snapshot(), good);
    world.errors.clear();
    const int clearsBefore = view->clears;
    hub->state = bad;
    app.RunFrames(10);
    int reports = 0;
    for (const auto& e : world.errors) reports += e == "Invalid authoritative arena snapshot" ? 1 : 0;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(controller->IsDynamic());
    EXPECT_EQ(controller->Snapshot(), good);
    EXPECT_EQ(view->clears, clearsBefore);
  }
}

TEST_F(CollapseControllerScene, HostPublishesEveryChangeAndIgnoresRemoteSnapshots) {
  Build(Side::Host);
  EXPECT_TRUE(controller->HasAuthority());
  controller->PrepareRound(GameMode::OrvelleSurvival, true, 1);
  ASSERT_EQ(hub->published.size(), 1u);
  controller->TickAuthority(true, 0.0);  // combat starts
  ASSERT_EQ(hub->published.size(), 2u);
  EXPECT_EQ(hub->published.back().CollapseAt, 20.0);
  controller->TickAuthority(true, 1.0);  // nothing changed
  EXPECT_EQ(hub->published.size(), 2u);
  // With the collapse due at 20, the 5 s warning starts at 15, and that change is the third
  // publication.
  controller->TickAuthority(true, 15.0);
  ASSERT_EQ(hub->published.size(), 3u);
  EXPECT_EQ(hub->published.back(), controller->Snapshot());

  const ArenaSnapshot mine = controller->Snapshot();
  controller->ApplyRemote(Remote(3, 0b0001));
  EXPECT_EQ(controller->Snapshot(), mine);

  controller->ClearMatch();
  EXPECT_FALSE(controller->IsDynamic());
  // Publishing the default snapshot is how clients learn that the arena is gone.
  EXPECT_EQ(hub->published.back(), ArenaSnapshot{});
  EXPECT_TRUE(platform->ActiveSelf());
}

TEST_F(CollapseControllerScene, OfflineNeverPublishes) {
  Build();
  engine::Scene& scene = world.World().GetScene();
  // This hub comes without a round driver, so the presence of a hub alone must not make an offline
  // controller publish.
  auto& stray = scene.CreateEntity("StrayHub").Add<FakeHub>();
  controller->PrepareRound(GameMode::OrvelleSurvival, true, 1);
  controller->TickAuthority(true, 0.0);
  EXPECT_TRUE(stray.published.empty());
}

}  // namespace
