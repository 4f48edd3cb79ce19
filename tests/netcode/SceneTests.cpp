// The manager in the frame and across scene loads.
#include <gtest/gtest.h>

#include "engine/core/Entity.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "netcode/NetworkObject.h"
#include "tests/netcode/NetHarness.h"

namespace nettest {
namespace {

class StageProbe final : public engine::Component {
 public:
  std::vector<std::string>* log = nullptr;
  void OnPhysicsStep() override { log->push_back("step"); }
  void OnFrame() override { log->push_back("frame"); }
  void OnAfterFrame() override { log->push_back("after"); }
};

TEST(NetworkStage, ReceivesBeforeThePhysicsStepsAndSendsAfterTheAfterFramePass) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::Application app(world);
  engine::World::Scope scope(world);
  std::vector<std::string> log;
  // The log pointer has to be set before the first Frame, because the three hooks use it without a
  // null check.
  world.GetScene().CreateEntity("probe").Add<StageProbe>().log = &log;
  auto& hooks = world.Slot<engine::FrameHooks>();
  hooks.NetworkReceive.Subscribe([&] { log.push_back("receive"); });
  hooks.NetworkSend.Subscribe([&] { log.push_back("send"); });
  // The first frame only gets the world going. Its entries are cleared, so the comparison covers
  // one whole later frame with a single physics step in it.
  app.Frame(0.02);
  log.clear();
  app.Frame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"receive", "step", "frame", "after", "send"}));
}

TEST(NetworkStage, TheManagerOutlivesSceneLoadsAndSpawnsGoWithTheirScene) {
  NetHarness net(TransportKind::Memory);
  std::vector<std::pair<std::string, std::string>> changes;
  net.AddPeer("host", [&](netcode::NetworkManager& m) {
    auto& scenes = m.GetScene().GetWorld().Scenes();
    // Empty builders are enough: the test needs a name that Load can find, not any content in the
    // scene.
    scenes.Register("A", [](engine::Scene&) {});
    scenes.Register("B", [](engine::Scene&) {});
    scenes.ActiveSceneChanged().Subscribe(
        [&](const std::string& from, const std::string& to) { changes.emplace_back(from, to); });
    m.Config().autoSpawnPlayerObjects = true;
    m.Config().playerTemplate = "Pawn";
  });
  ASSERT_TRUE(net.StartMatch(1));
  // Player objects came with the connections: the host's and the client's.
  ASSERT_EQ(net.Host().M().SpawnedObjects().size(), 2u);
  EXPECT_TRUE(net.Host().M().ConnectedClients().at(1).playerObject);
  // This points into the host's world and is read again after the scene load, which works only
  // because its object outlives that load.
  TestPawn* kept = nullptr;
  {
    auto scope = net.Host().Enter();
    engine::Entity* e = net.Host().M().Instantiate("Pawn");
    // Passing false unties the object from the scene's lifetime. The two player objects were
    // spawned without it and go when B loads.
    ASSERT_TRUE(e->Find<netcode::NetworkObject>()->Spawn(false));
    kept = e->Find<TestPawn>();
  }
  net.RunFor(0.3);
  // Three objects: the two player objects that came with the connections and the pawn spawned by
  // hand.
  ASSERT_EQ(net.Client(0).M().SpawnedObjects().size(), 3u);
  {
    auto scope = net.Host().Enter();
    net.Host().M().GetScene().GetWorld().Scenes().Load("B");
  }
  net.RunFor(0.3);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].second, "B");
  ASSERT_TRUE(net.Host().manager);
  EXPECT_TRUE(net.Host().M().IsListening());
  // The two spawned with the scene went, on the host and so on the client; the other stayed.
  EXPECT_EQ(net.Host().M().SpawnedObjects().size(), 1u);
  EXPECT_EQ(net.Client(0).M().SpawnedObjects().size(), 1u);
  // The count alone could be met by the wrong object, so the survivor is also looked up by the id
  // of the kept pawn.
  EXPECT_NE(NetHarness::FindPawn(net.Client(0), kept->NetworkObjectId()), nullptr);
  EXPECT_TRUE(net.Client(0).M().IsConnectedClient());
}

}  // namespace
}  // namespace nettest
