// The host's frame (one physics step each) with four networked participants against the same
// scene offline: what the participants' per-step publication of spell-effect and survival state
// costs, and that steady play allocates nothing.
// - BM_OfflineParticipantsFrame: four participant objects without the network.
// - BM_HostAloneFrame: a listening host with nothing spawned (the network layer's own share).
// - BM_HostParticipantsFrame: the same four, spawned by a listening host (in-memory transport),
//   each writing its seven per-step values every step.
// "allocs_per_frame" is 0 for all three: the network layer's send stage reuses its buffers.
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
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "netcode/MemoryNetwork.h"
#include "netcode/MemoryTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"

namespace {

// Warm-up and measured frames share this length, so the scene settles at the same step it is later
// measured with.
constexpr double FrameSeconds = 0.02;

// Builds the same gameplay components in both variants, and only the three netcode parts depend on
// the flag. Anything else that differed between them would show up as network cost in the
// comparison.
engine::Entity& BuildParticipant(engine::Scene& scene, engine::Transform* parent, bool networked) {
  engine::Entity& go = scene.CreateEntity("Participant", parent);
  if (networked) go.Add<netcode::NetworkObject>();
  go.Add<game::ParticipantIdentity>();
  auto& body = go.Add<engine::Rigidbody>();
  // Keeps physics contacts from tipping the capsule over.
  body.FreezeRotation(true);
  auto& capsule = go.Add<engine::CapsuleCollider>();
  capsule.radius = 0.5f;
  // Half of this height is 1, the y at which participants are placed, and the floor's top lies at
  // 0. They start standing on the floor instead of falling onto it.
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

// Members are destroyed in reverse order, so the scope and the app go before the world they refer
// to. The scope is also in place before the constructor body starts adding components.
struct Arena {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};

  // The count applies only to the networked arena, as the offline branch builds four participants
  // regardless. A count of 0 leaves a listening host with nothing spawned.
  explicit Arena(bool networked, int count = 4) {
    engine::Scene& scene = world.GetScene();
    auto& floor = scene.CreateEntity("Floor");
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.Add<engine::BoxCollider>().size = {40, 1, 40};
    if (!networked) {
      for (int i = 0; i < 4; ++i) {
        BuildParticipant(scene, nullptr, false).GetTransform().SetPosition({2.0f * i, 1.0f, 0.0f});
      }
      return;
    }
    auto& net = scene.CreateEntity("Network");
    net.Add<netcode::MemoryTransport>().SetNetwork(std::make_shared<netcode::MemoryNetwork>(3));
    auto& manager = net.Add<netcode::NetworkManager>();
    // Has to be registered before the loop below instantiates by this name.
    manager.RegisterTemplate("NetworkParticipant", [](engine::Scene& s, engine::Transform* parent) {
      return &BuildParticipant(s, parent, true);
    });
    manager.Transport()->SetConnectionData("127.0.0.1", 7777, "0.0.0.0");
    manager.StartHost();
    for (int i = 0; i < count; ++i) {
      engine::Entity* e = manager.Instantiate("NetworkParticipant", engine::Vec3(2.0f * i, 1.0f, 0.0f));
      auto* p = e->Find<game::NetworkParticipant>();
      // Server configuration goes in before Spawn, while the id, the bot flag and the active flag
      // are set on the spawned object. The null arguments leave out the collaborators of a full
      // match, so the figure covers the participants themselves.
      p->ConfigureServer(game::ParticipantId(i), nullptr, nullptr, nullptr, true);
      e->Find<netcode::NetworkObject>()->Spawn();
      p->ServerPublishParticipantId();
      p->ServerSetBot(true);
      p->ServerSetActiveInRound(true);
    }
  }
};

// The allocation count is read directly around each frame, so allocations made by the arena's
// construction, the warm-up or the benchmark's own bookkeeping are left out.
void RunFrames(benchmark::State& state, bool networked, int count = 4) {
  Arena arena(networked, count);
  // 120 frames of 0.02 s are 2.4 simulated seconds.
  for (int i = 0; i < 120; ++i) arena.app.Frame(FrameSeconds);  // warm up: spawns sent, bodies settled
  std::uint64_t counted = 0, frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::AllocationCount();
    arena.app.Frame(FrameSeconds);
    counted += bench::AllocationCount() - before;
    ++frames;
  }
  // The division is done in double so that rare allocations still show: 6 in 3000 frames give
  // 0.002. The fallback to 1 avoids dividing zero by zero if no iteration ran.
  state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(frames ? frames : 1);
}

void BM_OfflineParticipantsFrame(benchmark::State& state) { RunFrames(state, false); }
void BM_HostParticipantsFrame(benchmark::State& state) { RunFrames(state, true); }
// With a count of 0, the gap to the four-participant host is what the participants add, and the
// gap to an empty scene is not measured here.
void BM_HostAloneFrame(benchmark::State& state) { RunFrames(state, true, 0); }

}  // namespace

// A fixed 3000 iterations, 60 simulated seconds, makes all three benchmarks cover the same stretch
// of play, so their times and allocation averages can be compared directly.
BENCHMARK(BM_OfflineParticipantsFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostAloneFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostParticipantsFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
