// Lookups that run many times per frame, each on its own:
// - BM_WorldSlotLookup: World::Slot<T> of stores that already exist, in a world holding forty
//   (eight different ones per iteration, as a frame's components ask for theirs).
// - BM_NetComponentsRead: NetworkObject::NetComponents of an object with four network components
//   (the send stage reads it for every spawned object several times per tick).
// - BM_MovementRuleStep: PlayerMovementSimulation::Step of a participant standing still on ground
//   with a trivial ground probe: little more than handing the probe in, which PlayerMovement
//   pays every physics step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/gameplay/participant/PlayerMovementSimulation.h"
#include "netcode/NetComponent.h"
#include "netcode/NetworkObject.h"
#include "netcode/Replicated.h"

namespace {

template <int N>
struct Store {
  std::uint64_t value = N;
};

template <int... N>
void CreateStores(engine::World& world, std::integer_sequence<int, N...>) {
  (world.Slot<Store<N>>(), ...);
}

void BM_WorldSlotLookup(benchmark::State& state) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  CreateStores(world, std::make_integer_sequence<int, 40>{});
  std::uint64_t sum = 0;
  for (auto _ : state) {
    sum += world.Slot<Store<0>>().value + world.Slot<Store<5>>().value + world.Slot<Store<11>>().value +
           world.Slot<Store<17>>().value + world.Slot<Store<23>>().value + world.Slot<Store<29>>().value +
           world.Slot<Store<31>>().value + world.Slot<Store<39>>().value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_WorldSlotLookup);

class Pawn final : public netcode::NetComponent {
 public:
  Pawn() : NetComponent("BenchPawn") {}
  netcode::Replicated<std::int32_t> score{this, 0};
};

void BM_NetComponentsRead(benchmark::State& state) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  engine::Entity& root = world.GetScene().CreateEntity("Networked");
  auto& object = root.Add<netcode::NetworkObject>();
  root.Add<Pawn>();
  root.Add<Pawn>();
  for (int i = 0; i < 2; ++i) world.GetScene().CreateEntity("Part" + std::to_string(i), &root.GetTransform()).Add<Pawn>();
  std::size_t total = 0;
  for (auto _ : state) {
    for (netcode::NetComponent* c : object.NetComponents()) total += c->Variables().size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetComponentsRead);

void BM_MovementRuleStep(benchmark::State& state) {
  using Sim = game::PlayerMovementSimulation;
  Sim::State s;
  Sim::Command command;
  const Sim::Tuning tuning;
  bool grounded = true;
  float now = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(grounded);
    s = Sim::Step(s, command, tuning, now, 0.02f, [&grounded] { return grounded; }).state;
    now += 0.02f;
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovementRuleStep);

}  // namespace

BENCHMARK_MAIN();
