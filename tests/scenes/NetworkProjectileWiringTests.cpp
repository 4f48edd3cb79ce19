// The network scene's projectile templates: registered by "NetworkPrototypeArena" on every peer,
// built as a network identity with a dynamic body, a trigger sphere that stays off until the
// flight starts, the projectile, its flight and (with a view) the shared projectile look.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/TrailRenderer.h"
#include "game/netmatch/NetworkProjectile.h"
#include "game/netmatch/NetworkProjectileFlight.h"
#include "game/netmatch/NetworkProjectileSpawner.h"
#include "game/presentation/M25ProjectilePresentation.h"
#include "game/scenes/NetworkProjectileWiring.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/shell/SceneNavigator.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

// Reaches the templates through the scene's own start-up instead of calling the registration
// function directly, so it fails if the arena stops making that call, even while the test below
// still passes.
TEST(NetworkProjectileWiring, TheNetworkArenaRegistersBothTemplates) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  // The navigator call below is given no world, so this one has to be made current first.
  engine::World::Scope scope{world};
  NetworkPrototypeArenaScene::Register(world.Scenes(), {.view = false});
  // An empty scene under the menu's name, so the name is registered without building the real
  // menu.
  world.Scenes().Register("MainMenu", [](engine::Scene&) {});
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  // The manager is looked up only after a frame has run, since starting the prototype is a request
  // made outside the frame loop.
  app.Frame(1.0 / 60.0);
  auto* manager = world.GetScene().FindFirst<netcode::NetworkManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->HasTemplate(NetworkProjectileSpawner::ProjectileTemplate));
  EXPECT_TRUE(manager->HasTemplate(NetworkProjectileSpawner::ShardTemplate));
}

TEST(NetworkProjectileWiring, TemplatesBuildADressedProjectileAndTheSpawnerWaitsForAHost) {
  // Each pass gets a fresh world and manager, so nothing registered without a view can carry over
  // into the pass with one. A failed ASSERT returns from the whole test, so a failure in the first
  // pass also skips the second.
  for (const bool view : {false, true}) {
    engine::World world{engine::WorldOptions{.logEcho = false}};
    engine::Application app{world};
    engine::World::Scope scope{world};
    // The manager is added but never started as a host, which is the state the Applies() check
    // relies on.
    auto& manager = world.GetScene().CreateEntity("Network").Add<netcode::NetworkManager>();
    const auto spawner = RegisterNetworkProjectileTemplates(manager, view);
    ASSERT_NE(spawner, nullptr);
    EXPECT_FALSE(spawner->Applies()) << "not listening";
    for (const char* name : {NetworkProjectileSpawner::ProjectileTemplate, NetworkProjectileSpawner::ShardTemplate}) {
      engine::Entity* e = manager.Instantiate(name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_NE(e->Find<netcode::NetworkObject>(), nullptr);
      auto* body = e->Find<engine::Rigidbody>();
      ASSERT_NE(body, nullptr);
      EXPECT_FALSE(body->useGravity);
      EXPECT_FALSE(body->isKinematic) << "the host flies it by velocity";
      auto* sphere = e->Find<engine::SphereCollider>();
      ASSERT_NE(sphere, nullptr);
      EXPECT_TRUE(sphere->isTrigger);
      EXPECT_FALSE(sphere->Enabled()) << "off until the flight starts";
      auto* projectile = e->Find<NetworkProjectile>();
      ASSERT_NE(projectile, nullptr);
      EXPECT_FLOAT_EQ(projectile->TrailDuration(), NetworkProjectile::DefaultTrailDuration);
      EXPECT_NE(e->Find<NetworkProjectileFlight>(), nullptr);
      // Comparing with the flag checks both directions: with view false the trail must be absent,
      // with view true it must exist. The core child below follows the same rule, while the checks
      // above hold in both passes.
      EXPECT_EQ(e->Find<engine::TrailRenderer>() != nullptr, view) << name;
      EXPECT_EQ(e->FindChild(M25ProjectilePresentation::CoreName) != nullptr, view) << name;
    }
  }
}

}  // namespace
}  // namespace game
