// A network object's list of network components: its wire order, what leaves it, and spawn
// callbacks that change the object under the loop that calls them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"
#include "tests/netcode/NetHarness.h"

namespace nettest {
namespace {

using List = std::vector<netcode::NetComponent*>;

struct OfflineWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  engine::Scene& scene = world.GetScene();
};

TEST(NetworkObjectComponents, KeepTheirGatheredOrderAndDropWhatIsDestroyed) {
  OfflineWorld w;
  engine::Entity& root = w.scene.CreateEntity("Root");
  auto& object = root.Add<netcode::NetworkObject>();
  auto& pawn = root.Add<TestPawn>();
  auto& motion = root.Add<netcode::NetworkTransform>();
  engine::Entity& child = w.scene.CreateEntity("Child", &root.GetTransform());
  auto& hub = child.Add<TestHub>();
  ASSERT_EQ(object.NetComponents(), (List{&pawn, &motion, &hub}));
  EXPECT_EQ(hub.ComponentIndex(), 2u);

  // The wire table is fixed once gathered: a component added later is not in it.
  root.Add<TestHub>();
  w.app.Frame(0.02);
  EXPECT_EQ(object.NetComponents(), (List{&pawn, &motion, &hub}));

  w.scene.Destroy(child);
  EXPECT_EQ(object.NetComponents(), (List{&pawn, &motion, &hub}));  // it goes at the end of the frame
  w.app.Frame(0.02);
  EXPECT_EQ(object.NetComponents(), (List{&pawn, &motion}));
  w.scene.Destroy(static_cast<engine::Component&>(motion));
  w.app.Frame(0.02);
  EXPECT_EQ(object.NetComponents(), (List{&pawn}));
  EXPECT_EQ(pawn.ComponentIndex(), 0u);
}

TEST(NetworkObjectComponents, AnOuterObjectForgetsTheComponentsOfANestedOneThatGoes) {
  OfflineWorld w;
  engine::Entity& outer = w.scene.CreateEntity("Outer");
  auto& outerObject = outer.Add<netcode::NetworkObject>();
  auto& pawn = outer.Add<TestPawn>();
  engine::Entity& inner = w.scene.CreateEntity("Inner", &outer.GetTransform());
  auto& innerObject = inner.Add<netcode::NetworkObject>();
  auto& hub = inner.Add<TestHub>();
  ASSERT_EQ(outerObject.NetComponents(), (List{&pawn, &hub}));
  ASSERT_EQ(innerObject.NetComponents(), (List{&hub}));  // the hub now answers to the inner one
  w.scene.Destroy(inner);
  w.app.Frame(0.02);
  EXPECT_EQ(outerObject.NetComponents(), (List{&pawn}));
}

// On its first spawn, despawns its object, adds a pawn to it and spawns it again.
class Respawner final : public netcode::NetComponent {
 public:
  Respawner() : NetComponent("Respawner") {}
  int spawns = 0;
  TestPawn* added = nullptr;
  void OnNetworkSpawn() override {
    if (++spawns > 1) return;
    netcode::NetworkObject* object = GetNetworkObject();
    ASSERT_TRUE(object->Despawn(false));
    added = &Owner().Add<TestPawn>();
    ASSERT_TRUE(object->Spawn());
  }
};

TEST(NetworkObjectComponents, ASpawnCallbackMayRespawnItsObjectWithMoreComponents) {
  NetHarness net(TransportKind::Memory);
  Peer& host = net.AddPeer("host", [](netcode::NetworkManager& m) {
    m.RegisterTemplate("Respawning", [](engine::Scene& s, engine::Transform* parent) {
      engine::Entity& e = s.CreateEntity("Respawning", parent);
      e.Add<netcode::NetworkObject>();
      e.Add<Respawner>();
      e.Add<TestPawn>();
      return &e;
    });
  });
  ASSERT_TRUE(net.StartHost(host));
  auto scope = host.Enter();
  engine::Entity* e = host.M().Instantiate("Respawning");
  ASSERT_NE(e, nullptr);
  auto* object = e->Find<netcode::NetworkObject>();
  auto* respawner = e->Find<Respawner>();
  auto* first = e->Find<TestPawn>();
  ASSERT_TRUE(object->Spawn());
  ASSERT_NE(respawner->added, nullptr);
  // Each spawn ran every callback of its own components once; the first stopped when it ended.
  EXPECT_EQ(respawner->spawns, 2);
  EXPECT_EQ(first->spawnCount, 1);
  EXPECT_EQ(first->despawnCount, 1);
  EXPECT_EQ(respawner->added->spawnCount, 1);
  EXPECT_EQ(object->NetComponents(), (List{respawner, first, respawner->added}));
  EXPECT_TRUE(object->IsSpawned());
}

}  // namespace
}  // namespace nettest
