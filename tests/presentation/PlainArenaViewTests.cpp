// The plain arena view as the controller drives it: regions and pillars as boxes, collapse,
// warning and clearing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/presentation/PlainArenaView.h"

namespace {

using game::ArenaSnapshot;
using game::PlainArenaView;

// Feeds hand-built arena snapshots to a PlainArenaView in a headless world and checks the boxes,
// warning colours and sky it produces. ViewRig holds the world, the first catalog arena and the
// view; a test takes a standing snapshot, edits a few fields and passes it to Apply. Round and
// layout decide whether the view rebuilds, while the region mask decides which regions stand, sink
// or are absent. Sinking needs frames, so a collapse shows only after the application has run.
struct ViewRig {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  // Declared between the world and the application: members are built in this order and destroyed
  // in reverse, so the scope ends before its world does.
  engine::World::Scope scope{world};
  engine::Application app{world};
  // Shared ownership keeps the definition usable after the constructor's local catalog pointer is
  // gone.
  std::shared_ptr<const game::ArenaDefinition> arena;
  PlainArenaView* view = nullptr;

  ViewRig() {
    const auto catalog = game::ArenaCatalog::Load();
    arena = catalog->At(0);
    view = &world.GetScene().CreateEntity("Arena").Add<PlainArenaView>();
  }
  // A snapshot of the first layout, all four regions standing.
  ArenaSnapshot Standing(int round = 1) const {
    ArenaSnapshot s;
    s.ArenaId = arena->ArenaId();
    s.LayoutId = arena->Layout(0)->Id();
    s.Round = round;
    // Bit i stands for region i. With four regions this is (1 << 4) - 1 = 15, or 0b1111.
    s.SafeRegionMask = (1 << arena->RegionCount()) - 1;
    s.WarningRegion = -1;
    return s;
  }
  int ActiveBoxes() {
    int n = 0;
    // The bool counts as 0 or 1, so a renderer under an inactive region adds nothing.
    for (auto* r : world.GetScene().FindAll<engine::MeshRenderer>()) n += r->Owner().ActiveInHierarchy();
    return n;
  }
  void Run(double seconds) { app.RunFor(seconds, 1.0 / 60.0); }
};

TEST(PlainArenaView, ShowsEveryGroundPartAndPillarOfTheSnapshot) {
  ViewRig rig;
  const ArenaSnapshot s = rig.Standing();
  rig.view->Apply(*rig.arena, s);
  ASSERT_EQ(rig.view->RegionCount(), rig.arena->RegionCount());
  int expected = 0;
  // Boxes with a negative region are left out of the expected count, since the view is expected to
  // show just those that belong to a region.
  for (const game::ArenaBox& box : game::ArenaGeometryPlan::Build(*rig.arena, s)) expected += box.Region >= 0;
  // Without this lower bound of 13 boxes, an empty plan and an empty view would agree at zero and
  // pass.
  EXPECT_GT(expected, 4 * 3) << "ground parts and pillars";
  EXPECT_EQ(rig.ActiveBoxes(), expected);
  // The boxes sit where the gameplay colliders are.
  const game::ArenaBox centre = game::ArenaGeometryPlan::Build(*rig.arena, s).front();
  // The lookup under region 0 relies on the plan's first box belonging to that region and on the
  // view reusing the box's name.
  engine::Entity* shown = rig.view->Region(0)->FindChild(centre.Name);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetTransform().Position(), centre.Center);
  EXPECT_EQ(shown->GetTransform().LossyScale(), centre.Size);
}

TEST(PlainArenaView, ARegionThatCollapsesWhileWatchedSinksAndGoes) {
  ViewRig rig;
  ArenaSnapshot s = rig.Standing();
  rig.view->Apply(*rig.arena, s);
  const int outer = rig.arena->RegionCount() - 1;
  s.Phase = 1;
  // Clears the last region's bit: with four regions, 0b1111 becomes 0b0111.
  s.SafeRegionMask &= ~(1 << outer);
  rig.view->Apply(*rig.arena, s);
  EXPECT_EQ(rig.view->RebuildCount(), 1) << "same round and layout: no rebuild";
  EXPECT_TRUE(rig.view->IsCollapsing(outer));
  EXPECT_TRUE(rig.view->Region(outer)->ActiveSelf());
  // Catches the region partway down; after the further 0.5 s below, 0.8 s in total, it must be
  // inactive.
  rig.Run(0.3);
  EXPECT_LT(rig.view->Region(outer)->GetTransform().LocalPosition().y, -0.5f) << "sinking";
  rig.Run(0.5);
  EXPECT_FALSE(rig.view->Region(outer)->ActiveSelf());
  for (int i = 0; i < outer; ++i) EXPECT_TRUE(rig.view->Region(i)->ActiveSelf()) << i;
}

TEST(PlainArenaView, RegionsAlreadyGoneAreAbsentAtOnce) {
  ViewRig rig;
  ArenaSnapshot s = rig.Standing();
  s.Phase = 2;
  // Regions 2 and 3 are missing from the first snapshot this view gets, so there is no standing
  // state to sink from and no collapse may start.
  s.SafeRegionMask = 0b0011;
  rig.view->Apply(*rig.arena, s);
  EXPECT_TRUE(rig.view->Region(0)->ActiveSelf());
  EXPECT_TRUE(rig.view->Region(1)->ActiveSelf());
  EXPECT_FALSE(rig.view->Region(2)->ActiveSelf());
  EXPECT_FALSE(rig.view->Region(3)->ActiveSelf());
  EXPECT_FALSE(rig.view->IsCollapsing(2));
}

TEST(PlainArenaView, TheWarnedRegionGlowsInTheThemesWarningColour) {
  ViewRig rig;
  ArenaSnapshot s = rig.Standing();
  s.WarningRegion = 2;
  rig.view->Apply(*rig.arena, s);
  const glm::vec4 w = rig.arena->ThemeDefinition().warningColor;
  for (int region = 0; region < rig.view->RegionCount(); ++region) {
    for (auto* renderer : rig.view->Region(region)->FindAllInChildren<engine::MeshRenderer>()) {
      // A search limited to position 0 is a prefix test; pillars are exempt from the warning
      // check.
      if (renderer->Owner().Name().rfind("Pillar", 0) == 0) continue;
      const auto& block = renderer->PropertyBlock();
      EXPECT_EQ(block.GetFloat(engine::PropertyToId("_Warning")), region == 2 ? 1.0f : 0.0f) << region;
      EXPECT_EQ(block.GetColor(engine::PropertyToId("_WarningColor")), engine::Color(w.x, w.y, w.z, w.w));
    }
  }
  s.WarningRegion = -1;
  rig.view->Apply(*rig.arena, s);
  for (auto* renderer : rig.view->Region(2)->FindAllInChildren<engine::MeshRenderer>()) {
    // The fallback of -1 tells a written 0 from a property that was not set.
    EXPECT_EQ(renderer->PropertyBlock().GetFloat(engine::PropertyToId("_Warning"), -1.0f), 0.0f);
  }
}

TEST(PlainArenaView, ANewRoundOrLayoutRebuildsAndClearPutsTheSkyBack) {
  ViewRig rig;
  auto& sky = rig.world.Slot<engine::RenderSettings>();
  const engine::Color before{0.1f, 0.2f, 0.3f, 1.0f};
  sky.skyColor = before;
  ArenaSnapshot s = rig.Standing(1);
  rig.view->Apply(*rig.arena, s);
  EXPECT_EQ(sky.skyColor, PlainArenaView::VoidColor(*rig.arena));
  s.Phase = 3;
  s.SafeRegionMask = 0b0001;
  rig.view->Apply(*rig.arena, s);
  // Round 1 ended with region 0 alone, so the new round must bring the others back as well as
  // count a rebuild.
  rig.view->Apply(*rig.arena, rig.Standing(2));
  EXPECT_EQ(rig.view->RebuildCount(), 2);
  for (int i = 0; i < rig.view->RegionCount(); ++i) EXPECT_TRUE(rig.view->Region(i)->ActiveSelf()) << i;

  rig.view->Clear();
  EXPECT_EQ(rig.view->RegionCount(), 0);
  EXPECT_EQ(rig.view->Root(), nullptr);
  EXPECT_EQ(sky.skyColor, before);
  // Lets a frame pass before counting, so that boxes waiting for removal are gone.
  rig.app.Frame(1.0 / 60.0);
  EXPECT_EQ(rig.ActiveBoxes(), 0);
  // Repeats the round and layout shown before Clear, so a view that still remembered them would
  // skip this rebuild.
  rig.view->Apply(*rig.arena, rig.Standing(2));
  EXPECT_EQ(rig.view->RebuildCount(), 3) << "after Clear the next snapshot always rebuilds";
}

}  // namespace
