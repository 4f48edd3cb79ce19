// The host's frame (one physics step each) with the match director at work: the hub, the host's
// own participant and three bots spawned by the director, its reconcile every frame, the round
// controller and the participants' per-step values; against the same four participant objects
// offline, and the same four spawned by hand without a director (the director's own share).
// - BM_OfflineFourParticipantsFrame: four participant objects, no network.
// - BM_HostFourParticipantsFrame: a listening host with four participants spawned by hand.
// - BM_DirectedHostFrame: the director's session: hub, host seat and three bot seats.
// - BM_DirectorReconcile: the director's own per-frame pass in that session, alone.
// "allocs_per_frame" counts every heap allocation of the measured frames (0 in steady play; the
// host's frame stays within 15 µs of the offline one).
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "netcode/MemoryNetwork.h"
#include "netcode/MemoryTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"

namespace {

constexpr double FrameSeconds = 0.02;

engine::Entity& BuildParticipant(engine::Scene& scene, engine::Transform* parent, bool networked) {
  engine::Entity& go = scene.CreateEntity("Participant", parent);
  if (networked) go.Add<netcode::NetworkObject>();
  go.Add<game::ParticipantIdentity>();
  auto& body = go.Add<engine::Rigidbody>();
  body.FreezeRotation(true);
  auto& capsule = go.Add<engine::CapsuleCollider>();
  capsule.radius = 0.5f;
  capsule.height = 2.0f;
  go.Add<game::ParticipantCommandSource>();
  go.Add<game::PlayerMovement>();
  go.Add<game::SpellLoadout>();
  go.Add<game::SpellCaster>();
  go.Add<game::ParticipantSpellState>();
  go.Add<game::ParticipantHealth>();
  go.Add<game::PlayerImpact>();
  go.Add<game::KnockbackReceiver>();
  go.Add<game::PlayerElimination>();
  if (networked) {
    go.Add<netcode::NetworkTransform>();
    go.Add<game::NetworkParticipant>();
  }
  scene.CreateEntity("VisualRoot", &go.GetTransform());
  return go;
}

enum class Kind { Offline, HandSpawned, Directed };

struct Arena {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  engine::Ref<game::NetworkMatchDirector> director;

  explicit Arena(Kind kind) {
    engine::Scene& scene = world.GetScene();
    auto& floor = scene.CreateEntity("Floor");
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.Add<engine::BoxCollider>().size = {40, 1, 40};
    if (kind == Kind::Offline) {
      for (int i = 0; i < 4; ++i) BuildParticipant(scene, nullptr, false).GetTransform().SetPosition({2.0f * i, 1.0f, 0.0f});
      return;
    }
    auto& match = scene.CreateEntity("Match");
    auto& authority = match.Add<game::LocalGameplayAuthority>();
    auto& round = match.Add<game::NetworkRoundController>();
    auto& net = scene.CreateEntity("Network");
    net.Add<netcode::MemoryTransport>().SetNetwork(std::make_shared<netcode::MemoryNetwork>(3));
    auto& manager = net.Add<netcode::NetworkManager>();
    manager.RegisterTemplate("NetworkMatchHub", [](engine::Scene& s, engine::Transform* parent) {
      engine::Entity& e = s.CreateEntity("Hub", parent);
      e.Add<netcode::NetworkObject>();
      e.Add<game::NetworkMatchHub>();
      return &e;
    });
    manager.RegisterTemplate("NetworkParticipant", [](engine::Scene& s, engine::Transform* parent) {
      return &BuildParticipant(s, parent, true);
    });
    if (kind == Kind::Directed) {
      director = &net.AddWith<game::NetworkMatchDirector>([&](game::NetworkMatchDirector& d) {
        d.participantTemplate = "NetworkParticipant";
        d.hubTemplate = "NetworkMatchHub";
        d.gameplayAuthority = &authority;
        d.roundController = &round;
      });
    }
    manager.Transport()->SetConnectionData("127.0.0.1", 7777, "0.0.0.0");
    manager.StartHost();
    if (kind == Kind::Directed) {
      app.Frame(FrameSeconds);
      director->ServerFillQuickPlayRosterWithBots();
      return;
    }
    for (int i = 0; i < 4; ++i) {
      engine::Entity* e = manager.Instantiate("NetworkParticipant", engine::Vec3(2.0f * i, 1.0f, 0.0f));
      auto* p = e->Find<game::NetworkParticipant>();
      p->ConfigureServer(game::ParticipantId(i), &authority, nullptr, &round, true);
      e->Find<netcode::NetworkObject>()->Spawn();
      p->ServerPublishParticipantId();
      p->ServerSetBot(true);
      p->ServerSetActiveInRound(true);
    }
  }
};

void RunFrames(benchmark::State& state, Kind kind) {
  Arena arena(kind);
  for (int i = 0; i < 120; ++i) arena.app.Frame(FrameSeconds);  // warm up: spawns sent, bodies settled
  if (kind == Kind::Directed && (arena.director->SpawnedBotCount() != 3 || arena.director->SpawnedParticipantCount() != 1)) {
    state.SkipWithError("the director did not seat the host and three bots");
    return;
  }
  std::uint64_t counted = 0, frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::AllocationCount();
    arena.app.Frame(FrameSeconds);
    counted += bench::AllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(frames ? frames : 1);
}

// The director's own per-frame work alone (session check, reconcile, start flag).
void BM_DirectorReconcile(benchmark::State& state) {
  Arena arena(Kind::Directed);
  for (int i = 0; i < 120; ++i) arena.app.Frame(FrameSeconds);
  std::uint64_t counted = 0, frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::AllocationCount();
    arena.director->OnFrame();
    counted += bench::AllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(frames ? frames : 1);
}

void BM_OfflineFourParticipantsFrame(benchmark::State& state) { RunFrames(state, Kind::Offline); }
void BM_HostFourParticipantsFrame(benchmark::State& state) { RunFrames(state, Kind::HandSpawned); }
void BM_DirectedHostFrame(benchmark::State& state) { RunFrames(state, Kind::Directed); }

}  // namespace

BENCHMARK(BM_OfflineFourParticipantsFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostFourParticipantsFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectorReconcile)->Iterations(100000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DirectedHostFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
