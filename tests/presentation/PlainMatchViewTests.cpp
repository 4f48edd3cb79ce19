// The plain view of wizards and projectiles, and the game's arena scene dressed with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/presentation/PlainArenaView.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/ui/SafeAreaPanel.h"
#include "game/presentation/PlainPalette.h"
#include "game/presentation/PlainParticipantView.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/Projectile.h"

namespace {

using engine::Vec3;

// Checks the plain look of wizards, then the arena view and follow camera inside the game's own
// scene. WizardRig builds a lone wizard whose seat colour, facing marker and elimination shrink
// can be read without a match. GameArena selects a mode and then loads the arena scene, so its
// tests see the controller, presentation and camera wired as the scene wires them. Time moves on
// in steps of a sixtieth of a second, and changes that take time are read after enough frames.
// This first test pins the palette: four different colours, repeated every four seats, and white
// for seat -1.
TEST(PlainPalette, FourDistinctIdentityColoursRepeatingBySeat) {
  std::set<std::tuple<float, float, float>> seen;
  for (int id = 0; id < 4; ++id) {
    const engine::Color c = game::PlainPalette::Accent(id);
    seen.insert({c.r, c.g, c.b});
    EXPECT_EQ(game::PlainPalette::Accent(id + 4), c);
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(game::PlainPalette::Accent(-1), engine::Color::White());
}

// One wizard without a match: a participant identity, the elimination state and the view that
// shows both. The raw pointers refer to objects of the world's scene, so they are valid no longer
// than the rig.
struct WizardRig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity* wizard = nullptr;
  game::PlainParticipantView* view = nullptr;
  game::PlayerElimination* elimination = nullptr;

  explicit WizardRig(int id) {
    // Stays open until the constructor returns, so the pose, the id and the components are set up
    // within one build.
    engine::Scene::BuildScope build(world.GetScene());
    wizard = &world.GetScene().CreateEntity("Wizard");
    wizard->GetTransform().SetPositionAndRotation({3, 1.5f, -2}, engine::LookRotation({1, 0, 0}));
    // The id is assigned in the callback, before the view is added below; the view's colour
    // depends on it.
    wizard->AddWith<game::ParticipantIdentity>([&](auto& i) { i.participantId = id; });
    elimination = &wizard->Add<game::PlayerElimination>();
    view = &wizard->Add<game::PlainParticipantView>();
  }
};

TEST(PlainParticipantView, ACapsuleInTheSeatsColourWithAMarkerWhereItFaces) {
  WizardRig rig(3);
  EXPECT_EQ(rig.view->IdentityColor(), game::PlainPalette::Accent(3));
  engine::Entity* root = rig.wizard->FindChild("VisualRoot");
  ASSERT_NE(root, nullptr);
  engine::Entity* body = root->FindChild("Body");
  ASSERT_NE(body, nullptr);
  const auto* mesh = body->Find<engine::MeshRenderer>();
  EXPECT_EQ(mesh->Mesh(), engine::PrimitiveType::Capsule);
  EXPECT_EQ(mesh->SharedMaterial()->GetColor("_BaseColor"), game::PlainPalette::Accent(3));

  // The wizard faces +x: the marker sits on that side of the body, and turns with it.
  engine::Entity* facing = root->FindChild("Facing");
  ASSERT_NE(facing, nullptr);
  Vec3 offset = facing->GetTransform().Position() - rig.wizard->GetTransform().Position();
  // The offset is taken in world space, so facing +x must put the marker more than 0.4 along x and
  // nearly nothing along z.
  EXPECT_GT(offset.x, 0.4f);
  EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
  // No frame runs between this turn and the next reading, so the marker has to follow through the
  // transform hierarchy and not through a later update.
  rig.wizard->GetTransform().SetRotation(engine::LookRotation({0, 0, -1}));
  offset = facing->GetTransform().Position() - rig.wizard->GetTransform().Position();
  EXPECT_LT(offset.z, -0.4f);
}

TEST(PlainParticipantView, AnEliminatedWizardShrinksAwayAndReturnsOnRespawn) {
  WizardRig rig(1);
  rig.app.Frame(1.0 / 60.0);
  EXPECT_TRUE(rig.view->Shown());
  rig.elimination->ApplyAuthoritativeElimination();
  // Nine frames into the shrink the scale must lie strictly between 0 and 0.9; after 0.45 s in
  // total the wizard is no longer shown.
  rig.app.RunFor(0.15, 1.0 / 60.0);
  const float scale = rig.view->VisualRoot()->GetTransform().LocalScale().x;
  EXPECT_GT(scale, 0.0f);
  EXPECT_LT(scale, 0.9f);
  rig.app.RunFor(0.3, 1.0 / 60.0);
  EXPECT_FALSE(rig.view->Shown());

  rig.elimination->RespawnAt({0, 1.5f, 0}, engine::IdentityRotation());
  rig.app.Frame(1.0 / 60.0);
  EXPECT_TRUE(rig.view->Shown());
  // Full size is due one frame after the respawn: the return is immediate, with no growing back.
  EXPECT_EQ(rig.view->VisualRoot()->GetTransform().LocalScale(), Vec3(1.0f));
}

// The game's arena scene loaded in a chosen mode with autoplay on. Loading runs no frames, so a
// test that needs the scene under way runs the application itself.
struct GameArena {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};

  explicit GameArena(game::GameMode mode) {
    // Comes before the load because the two modes give different scenes: one with a dynamic arena,
    // the other with the fixed platform.
    game::MatchModeSelection::Select(mode);
    game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true});
    // An EXPECT, since GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(world.Scenes().Load(game::PrototypeArenaScene::Name));
  }
  engine::Scene& Scene() { return world.GetScene(); }
};

TEST(PlainMatchScene, TheArenaViewFollowsTheControllerInBothModes) {
  {
    // The braces end this world and its scope before the second mode's arena is built.
    GameArena arena(game::GameMode::OrvelleSurvival);
    arena.app.RunFor(0.5, 1.0 / 60.0);
    auto* controller = arena.Scene().FindFirst<game::OrvelleCollapseController>();
    ASSERT_TRUE(controller && controller->IsDynamic());
    EXPECT_EQ(controller->Presentation(), arena.Scene().FindFirst<game::ArenaPresentation>());
    auto* view = arena.Scene().FindFirst<game::ArenaPresentation>();
    EXPECT_EQ(view->RegionCount(), controller->Definition()->RegionCount());
    ASSERT_NE(view->StatusCanvas(), nullptr);
    engine::Entity* safeArea = view->StatusCanvas()->FindChild("SafeArea");
    ASSERT_NE(safeArea, nullptr);
    EXPECT_NE(safeArea->Find<game::SafeAreaPanel>(), nullptr) << "the banner keeps inside the safe area";
    ASSERT_NE(controller->fixedVisuals.Get(), nullptr);
    EXPECT_FALSE(controller->fixedVisuals->ActiveSelf()) << "the fixed platform's look goes with it";
  }
  {
    GameArena arena(game::GameMode::SuddenSkorrun);
    arena.app.RunFor(0.5, 1.0 / 60.0);
    auto* controller = arena.Scene().FindFirst<game::OrvelleCollapseController>();
    ASSERT_TRUE(controller && !controller->IsDynamic());
    EXPECT_TRUE(controller->fixedVisuals->ActiveSelf());
    // In this mode the presentation still exists but has no regions, because the fixed platform is
    // the ground.
    EXPECT_EQ(arena.Scene().FindFirst<game::ArenaPresentation>()->RegionCount(), 0);
  }
}

// The camera follows a wizard: wherever it stands, up to the corners of the largest arena, and on
// every screen shape, it sees the wizard with its hat and the ground around it (7 units to either
// side, 8 ahead, 4 behind), from above and behind, looking down.
TEST(PlainMatchScene, TheFollowCameraKeepsTheWizardAndTheGroundAroundItInViewOnEveryScreen) {
  GameArena arena(game::GameMode::OrvelleSurvival);
  const engine::Camera* camera = engine::Camera::MainOf(arena.Scene());
  auto* follow = arena.Scene().FindFirst<game::ArenaCameraController>();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(follow, nullptr);
  ASSERT_EQ(&camera->Owner(), &follow->Owner());
  // Only this test moves the camera (a knocked-out seat would hand it to the spectator flow).
  camera->Owner().Find<game::EliminationSpectatorController>()->SetEnabled(false);
  auto& probe = arena.Scene().CreateEntity("Probe");
  // A bare entity stands in for the wizard, so the test can put the target anywhere without
  // gameplay moving it.
  follow->SetTarget(&probe);

  float largest = 10.0f;  // the fixed platform
  const auto catalog = game::ArenaCatalog::Load();
  for (int i = 0; i < catalog->Count(); ++i) {
    const auto& a = *catalog->At(i);
    // Uses the extent of the arena's last region. The fixed platform's 10 remains the minimum, so
    // the tested corners are at least 9.5 out after the half-unit inset below.
    largest = std::max(largest, a.Extent(a.RegionCount() - 1));
  }
  const float edge = largest - 0.5f;
  // The shapes run from slightly taller than wide (900 by 1000, a ratio of 0.9) to very wide (2560
  // by 1080, about 2.37).
  for (const engine::Vec2 size : {engine::Vec2(1280, 720), engine::Vec2(1170, 540), engine::Vec2(1024, 768),
                                  engine::Vec2(2560, 1080), engine::Vec2(900, 1000)}) {
    arena.world.Slot<engine::Screen>().SetSize(int(size.x), int(size.y));
    for (const Vec3 spot : {Vec3(0, 1.5f, 0), Vec3(-edge, 1.5f, -edge), Vec3(edge, 1.5f, edge), Vec3(edge, 1.5f, -edge)}) {
      probe.GetTransform().SetPosition(spot);
      // The probe jumps between far corners, so the camera gets 48 frames to catch up before
      // anything is measured.
      arena.app.RunFor(0.8, 1.0 / 60.0);
      // Offsets from a spot at height 1.5: -1 gives points at height 0.5, and +2 gives the top of
      // the hat at 3.5.
      for (const Vec3 around : {Vec3(0, 0, 0), Vec3(0, 2, 0), Vec3(-7, -1, 0), Vec3(7, -1, 0), Vec3(0, -1, 8),
                                Vec3(0, -1, -4)}) {
        const Vec3 p = camera->WorldToScreenPoint(spot + around);
        const std::string where = std::to_string(spot.x) + "," + std::to_string(spot.z) + " + " +
                                  std::to_string(around.x) + "," + std::to_string(around.z) + " at " +
                                  std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
        // Depth must be checked too, because a point behind the camera can still project to
        // coordinates within the screen.
        EXPECT_GT(p.z, 0.0f) << where;
        // A margin of 2 percent at each edge: on a 1280-wide screen x must lie between 25.6 and
        // 1254.4.
        EXPECT_GT(p.x, 0.02f * size.x) << where;
        EXPECT_LT(p.x, 0.98f * size.x) << where;
        EXPECT_GT(p.y, 0.02f * size.y) << where;
        EXPECT_LT(p.y, 0.98f * size.y) << where;
      }
      // Above and behind (the near, −z side), looking down.
      EXPECT_GT(camera->GetTransform().Position().y, spot.y + 10.0f);
      EXPECT_LT(camera->GetTransform().Position().z, spot.z);
      // For a unit vector, a y below -0.6 means looking down by more than about 37 degrees.
      EXPECT_LT(camera->GetTransform().Forward().y, -0.6f);
    }
  }
}

}  // namespace
