// "NetworkPrototypeArena" as the game builds it: one network object carrying the peer, its
// transport, the bootstrap and the peer's reads, the hub template, the arena and the authority;
// leaving for the menu takes the network object along, and the next visit brings a fresh one.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkPeerReads.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/shell/SceneNavigator.h"
#include "netcode/EnetTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

struct NetworkWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  NetworkWorld() {
    NetworkPrototypeArenaScene::Register(world.Scenes(), {.view = false});
    world.Scenes().Register("MainMenu", [](engine::Scene&) {});
  }
};

TEST(NetworkArenaScene, HoldsTheNetworkObjectArenaAndAuthority) {
  NetworkWorld w;
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  w.app.Frame(1.0 / 60.0);
  engine::Scene& scene = w.world.GetScene();
  auto* manager = scene.FindFirst<netcode::NetworkManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(netcode::NetworkManager::Current(), manager);
  EXPECT_NE(manager->Owner().Find<netcode::EnetTransport>(), nullptr);
  EXPECT_NE(manager->Owner().Find<NetworkPeerReads>(), nullptr);
  auto* bootstrap = manager->Owner().Find<NetworkGameBootstrap>();
  ASSERT_NE(bootstrap, nullptr);
  EXPECT_EQ(bootstrap->NetworkPeer(), manager);
  EXPECT_EQ(bootstrap->Status(), NetworkGameBootstrap::ConnectionStatus::Disconnected);
  EXPECT_TRUE(manager->HasTemplate(NetworkPrototypeArenaScene::HubTemplate));
  EXPECT_EQ(manager->Config().tickRate, 30u);
  EXPECT_NE(scene.FindFirst<OrvelleCollapseController>(), nullptr);
  EXPECT_NE(scene.FindFirst<LocalGameplayAuthority>(), nullptr);
  EXPECT_FALSE(OnlineMatchLinks::NetworkRunning());
  // The hub template builds a hub under a network identity.
  engine::Entity* hub = manager->Instantiate(NetworkPrototypeArenaScene::HubTemplate);
  ASSERT_NE(hub, nullptr);
  EXPECT_NE(hub->Find<NetworkMatchHub>(), nullptr);
  EXPECT_NE(hub->Find<netcode::NetworkObject>(), nullptr);
}

TEST(NetworkArenaScene, LeavingForTheMenuDestroysThePeerAndTheNextVisitMakesAFreshOne) {
  NetworkWorld w;
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  w.app.Frame(1.0 / 60.0);
  engine::Ref<netcode::NetworkManager> first = w.world.GetScene().FindFirst<netcode::NetworkManager>();
  ASSERT_TRUE(first);
  ASSERT_TRUE(SceneNavigator::LoadMainMenu());
  w.app.Frame(1.0 / 60.0);
  w.app.Frame(1.0 / 60.0);
  EXPECT_FALSE(first);
  EXPECT_EQ(w.world.GetScene().FindFirst<netcode::NetworkManager>(), nullptr);
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  w.app.Frame(1.0 / 60.0);
  auto* fresh = w.world.GetScene().FindFirst<netcode::NetworkManager>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(netcode::NetworkManager::Current(), fresh);
}

}  // namespace
}  // namespace game
