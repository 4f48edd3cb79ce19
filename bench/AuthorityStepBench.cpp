// One authority physics step with four participants walking on the floor.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/contracts/ParticipantIdentity.h"

namespace {

// Accepts commands at all times and ignores eliminations, so no match rules stop the participants
// or add to the measured step.
class OpenGate : public engine::Component, public game::IMatchCommandGate {
 public:
  bool CanAcceptGameplayCommands() const override { return true; }
  void NotifyAuthoritativeParticipantEliminated(const game::ParticipantEliminatedResult&) override {}
};

void BM_AuthorityPhysicsStep(benchmark::State& state) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  engine::Application app(world);
  auto& scene = world.GetScene();
  auto& floor = scene.CreateEntity("Floor");
  floor.GetTransform().SetPosition({0, -0.5f, 0});
  // One unit high and centred at y = -0.5, the box has its top at y = 0.
  floor.Add<engine::BoxCollider>().size = {40, 1, 40};
  auto& match = scene.CreateEntity("Match");
  auto& gate = match.Add<OpenGate>();
  auto& authority = match.Add<game::LocalGameplayAuthority>();
  std::vector<engine::Ref<game::PlayerElimination>> participants;
  for (int i = 0; i < 4; ++i) {
    auto& go = scene.CreateEntity("P" + std::to_string(i));
    // Places the four at x = -6, -2, 2 and 6, far enough apart to start without touching.
    go.GetTransform().SetPosition({-6.0f + 4.0f * i, 1.0f, 0.0f});
    go.Add<game::ParticipantIdentity>().participantId = i;
    // Keeps physics from tipping the capsules over as they move.
    go.Add<engine::Rigidbody>().FreezeRotation(true);
    go.Add<engine::CapsuleCollider>();
    go.Add<game::ParticipantCommandSource>();
    go.Add<game::PlayerMovement>();
    go.Add<game::ParticipantHealth>();
    go.Add<game::PlayerImpact>();
    go.Add<game::KnockbackReceiver>();
    participants.emplace_back(&go.Add<game::PlayerElimination>());
  }
  // Comes after the loop because the authority is handed the complete list of participants.
  authority.Configure(engine::MakeRef<game::IMatchCommandGate>(&gate), participants);
  // Ten untimed frames take the start-up work and the first settling of the bodies out of the
  // measurement.
  app.RunFrames(10, 0.02);
  int frame = 0;
  for (auto _ : state) {
    // Walk in slowly turning circles so the bodies keep moving and turning.
    const float angle = 0.05f * static_cast<float>(frame++);
    // Commands go in before the frame so that its step can use them. At 0.05 radians a frame, a
    // full turn takes about 126 frames, or 2.5 simulated seconds.
    for (auto& p : participants) {
      auto* source = p->Find<game::ParticipantCommandSource>();
      source->SubmitMove({std::cos(angle), std::sin(angle)}, {std::sin(angle), 0, std::cos(angle)}, true);
    }
    app.Frame(0.02);  // exactly one physics step
  }
  // One item per iteration makes the reported rate read as physics steps per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AuthorityPhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
