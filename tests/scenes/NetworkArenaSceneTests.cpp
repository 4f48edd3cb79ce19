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
#include "game/gameplay/participant/EliminationZone.h"
#include "game/gameplay/participant/KnockbackFeedback.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/shell/SceneNavigator.h"
#include "game/spells/AreaSpellExecutor.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "netcode/NetworkTransform.h"
#include "netcode/EnetTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

// Holds one headless world with the arena and a menu registered, and keeps it entered for as long
// as a test lives. Member order matters: the application is built on the world and the scope
// enters it, and since members are destroyed in reverse, the scope is left first and the world
// goes last.
struct NetworkWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  NetworkWorld() {
    NetworkPrototypeArenaScene::Register(world.Scenes(), {.view = false});
    // An empty builder is enough for the menu, because the tests only need a registered scene
    // without a peer to leave for.
    world.Scenes().Register("MainMenu", [](engine::Scene&) {});
  }
};

TEST(NetworkArenaScene, HoldsTheNetworkObjectArenaAndAuthority) {
  NetworkWorld w;
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  // The scene is fetched after this frame and not before it, so the lookups see the arena that was
  // just requested.
  w.app.Frame(1.0 / 60.0);
  engine::Scene& scene = w.world.GetScene();
  auto* manager = scene.FindFirst<netcode::NetworkManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(netcode::NetworkManager::Current(), manager);
  // Looked up on the manager's own entity and not across the scene, which pins that the transport
  // sits on the same object as the peer. The reads and the bootstrap are checked the same way.
  EXPECT_NE(manager->Owner().Find<netcode::EnetTransport>(), nullptr);
  EXPECT_NE(manager->Owner().Find<NetworkPeerReads>(), nullptr);
  auto* bootstrap = manager->Owner().Find<NetworkGameBootstrap>();
  ASSERT_NE(bootstrap, nullptr);
  EXPECT_EQ(bootstrap->NetworkPeer(), manager);
  // Building the arena must not open a connection by itself: the bootstrap is still disconnected
  // here, and the links below report no running network.
  EXPECT_EQ(bootstrap->Status(), NetworkGameBootstrap::ConnectionStatus::Disconnected);
  EXPECT_TRUE(manager->HasTemplate(NetworkPrototypeArenaScene::HubTemplate));
  EXPECT_EQ(manager->Config().tickRate, 30u);
  EXPECT_NE(scene.FindFirst<OrvelleCollapseController>(), nullptr);
  EXPECT_NE(scene.FindFirst<LocalGameplayAuthority>(), nullptr);
  EXPECT_FALSE(OnlineMatchLinks::NetworkRunning());
  // The hub template builds a hub under a network identity.
  engine::Entity* hub = manager->Instantiate(NetworkPrototypeArenaScene::HubTemplate);
  // Fatal, because the next two lines dereference the hub.
  ASSERT_NE(hub, nullptr);
  EXPECT_NE(hub->Find<NetworkMatchHub>(), nullptr);
  EXPECT_NE(hub->Find<netcode::NetworkObject>(), nullptr);
}

// The wizard assembly every arena builds: what an offline seat and the network template share.
void ExpectWizardAssembly(engine::Entity& seat) {
  // The helper runs for several seats from the same lines, so the seat's name is added to each
  // failure message to tell which one lacks a part.
  SCOPED_TRACE(seat.Name());
  EXPECT_NE(seat.Find<ParticipantIdentity>(), nullptr);
  EXPECT_NE(seat.Find<engine::Rigidbody>(), nullptr);
  EXPECT_NE(seat.Find<engine::CapsuleCollider>(), nullptr);
  EXPECT_NE(seat.Find<ParticipantCommandSource>(), nullptr);
  EXPECT_NE(seat.Find<PlayerMovement>(), nullptr);
  EXPECT_NE(seat.Find<SpellLoadout>(), nullptr);
  EXPECT_NE(seat.Find<SpellCaster>(), nullptr);
  EXPECT_NE(seat.Find<ParticipantSpellState>(), nullptr);
  EXPECT_NE(seat.Find<ProjectileSpellExecutor>(), nullptr);
  EXPECT_NE(seat.Find<AreaSpellExecutor>(), nullptr);
  EXPECT_NE(seat.Find<MovementSpellExecutor>(), nullptr);
  EXPECT_NE(seat.Find<ParticipantHealth>(), nullptr);
  EXPECT_NE(seat.Find<PlayerImpact>(), nullptr);
  EXPECT_NE(seat.Find<KnockbackReceiver>(), nullptr);
  EXPECT_NE(seat.Find<KnockbackFeedback>(), nullptr);
  EXPECT_NE(seat.Find<PlayerElimination>(), nullptr);
  engine::Entity* root = seat.FindChild("VisualRoot");
  // A fatal assertion in a helper returns from the helper only. It guards the dereference on the
  // next line, while the calling test carries on with its other checks.
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->FindChild("ParticipantLabel"), nullptr);
}

// Checks the wiring between the network object and the match objects, then instantiates the
// participant template without starting a host, so what is checked is the entity as the template
// builds it.
TEST(NetworkArenaScene, HoldsTheDirectorTheRoundControllerAndTheSharedParticipantTemplate) {
  NetworkWorld w;
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  w.app.Frame(1.0 / 60.0);
  engine::Scene& scene = w.world.GetScene();
  auto* manager = scene.FindFirst<netcode::NetworkManager>();
  ASSERT_NE(manager, nullptr);
  auto* director = manager->Owner().Find<NetworkMatchDirector>();
  ASSERT_NE(director, nullptr);
  EXPECT_TRUE(manager->Config().connectionApproval);
  auto* authority = scene.FindFirst<LocalGameplayAuthority>();
  ASSERT_NE(authority, nullptr);
  // Taken from the authority's entity, so the test fails if the round controller is moved to an
  // object of its own.
  auto* round = authority->Owner().Find<NetworkRoundController>();
  ASSERT_NE(round, nullptr);
  // Compares identity, not mere presence: the director has to point at the very authority and
  // round controller that live in this scene.
  EXPECT_EQ(director->gameplayAuthority.Get(), authority);
  EXPECT_EQ(director->roundController.Get(), round);
  const auto upgrades = SpellUpgradeCatalog::Load();
  ASSERT_NE(upgrades, nullptr);
  // Without this check an empty catalog would compare equal to an empty pool below and the test
  // would prove nothing.
  ASSERT_FALSE(upgrades->Upgrades().empty());
  EXPECT_EQ(round->upgradePool, upgrades->Upgrades());
  EXPECT_EQ(scene.FindAll<EliminationZone>().size(), 4u);
  // The participant template: the offline seat's assembly with the network's parts and input.
  ASSERT_TRUE(manager->HasTemplate(NetworkPrototypeArenaScene::ParticipantTemplate));
  engine::Entity* wizard = manager->Instantiate(NetworkPrototypeArenaScene::ParticipantTemplate);
  ASSERT_NE(wizard, nullptr);
  ExpectWizardAssembly(*wizard);
  EXPECT_NE(wizard->Find<netcode::NetworkObject>(), nullptr);
  EXPECT_NE(wizard->Find<netcode::NetworkTransform>(), nullptr);
  EXPECT_NE(wizard->Find<PlayerInputController>(), nullptr);
  EXPECT_NE(wizard->Find<MobileInputController>(), nullptr);
  EXPECT_NE(wizard->Find<InputModeController>(), nullptr);
  auto* participant = wizard->Find<NetworkParticipant>();
  ASSERT_NE(participant, nullptr);
  // The seat's catalog and the round's pool are both held to the same loaded list, so neither can
  // drift from the other unnoticed.
  EXPECT_EQ(participant->UpgradeCatalog(), upgrades->Upgrades());
}

// Calls the offline builder directly on the world's current scene, so it needs no registered
// scene, no navigator and no frame. Running the same helper over the seats and the network
// template is what keeps the two assemblies alike.
TEST(NetworkArenaScene, TheOfflineSeatsAreTheSameAssembly) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  const PrototypeArenaScene::Objects objects = PrototypeArenaScene::Build(world.GetScene(), {.view = false});
  ASSERT_EQ(objects.participants.size(), 4u);
  // The builder hands back each seat's elimination component, so the seat entity is reached
  // through its owner.
  for (PlayerElimination* seat : objects.participants) ExpectWizardAssembly(seat->Owner());
}

TEST(NetworkArenaScene, LeavingForTheMenuDestroysThePeerAndTheNextVisitMakesAFreshOne) {
  NetworkWorld w;
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  w.app.Frame(1.0 / 60.0);
  // Held as an engine reference because it is tested after the peer is gone. A raw pointer would
  // dangle there and could not tell that the object was destroyed.
  engine::Ref<netcode::NetworkManager> first = w.world.GetScene().FindFirst<netcode::NetworkManager>();
  ASSERT_TRUE(first);
  ASSERT_TRUE(SceneNavigator::LoadMainMenu());
  w.app.Frame(1.0 / 60.0);
  w.app.Frame(1.0 / 60.0);
  // The reference must read as empty, which shows the old peer was destroyed; the lookup after it
  // shows the menu scene holds no peer either.
  EXPECT_FALSE(first);
  EXPECT_EQ(w.world.GetScene().FindFirst<netcode::NetworkManager>(), nullptr);
  ASSERT_TRUE(SceneNavigator::StartNetworkPrototype());
  w.app.Frame(1.0 / 60.0);
  auto* fresh = w.world.GetScene().FindFirst<netcode::NetworkManager>();
  ASSERT_NE(fresh, nullptr);
  // The current peer has to follow the new visit; a value left over from the first visit would
  // fail here.
  EXPECT_EQ(netcode::NetworkManager::Current(), fresh);
}

}  // namespace
}  // namespace game
