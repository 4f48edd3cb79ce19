// Four shipped wizards ("Duelist/OrvelleDuelistVisual" with the "DuelistAnimation" controller)
// on their participants, walking in circles, casting, flinching and blinking in turn, so the
// state choice, the animator's crossfades and cast blend and every procedural layer run.
// - BM_WizardFrame: a whole frame of a world holding only them; "allocs_per_frame" counts heap
//   allocations after the warm-up (expected 0).
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "game/spells/ParticipantSpellState.h"

namespace {

// The action phases in Drive and the quarter-turn spacing on the circle are both laid out for four
// wizards, so changing this count also changes how the load is spread over the frames.
constexpr int Wizards = 4;

// Holds the world, the application driving it, and plain pointers into the scene. The application
// is built from the world, so the world is declared first and destroyed last.
struct Rig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  std::vector<engine::Entity*> participants;
  std::vector<game::OrvelleDuelistVisual*> visuals;
  int frame = 0;

  Rig() {
    // This scope ends with the constructor, so code that uses the rig afterwards opens its own
    // scope on the same world, as BM_WizardFrame does.
    engine::World::Scope scope(world);
    game::WizardCharacterBindings::Register(world.Slot<engine::ComponentRegistry>());
    engine::Scene& scene = world.GetScene();
    engine::Scene::BuildScope build(scene);
    for (int i = 0; i < Wizards; ++i) {
      engine::Entity& p = scene.CreateEntity("Wizard");
      p.AddWith<game::ParticipantIdentity>([i](auto& id) { id.participantId = i; });
      p.Add<game::ParticipantHealth>();
      p.Add<game::ParticipantSpellState>();
      p.Add<game::PlayerElimination>();
      engine::Entity& root = scene.CreateEntity("VisualRoot", &p.GetTransform());
      engine::Entity& model = scene.CreateEntity("CharacterModel", &root.GetTransform());
      engine::Entity& crest = scene.CreateEntity("PlayerCrest", &model.GetTransform());
      crest.SetActive(i == 0);
      scene.CreateEntity("ParticipantLabel", &root.GetTransform()).Add<game::BillboardLabel>();
      visuals.push_back(&root.AddWith<game::OrvelleDuelistVisual>([&](game::OrvelleDuelistVisual& v) {
        v.characterModel = engine::RefTo(&model);
        v.playerCrest = engine::RefTo(&crest);
      }));
      participants.push_back(&p);
    }
  }
  // Runs once before each application frame, in the warm-up as well as in the timed loop, so the
  // frame counter and the cycle of actions carry on without a jump.
  void Drive() {
    ++frame;
    for (int i = 0; i < Wizards; ++i) {
      // 1.57 rad is about a quarter turn, which spaces the four evenly. At 0.02 rad per frame and
      // radius 4, each moves 0.08 units per frame and closes its circle in about 314 frames.
      const float a = 0.02f * float(frame) + 1.57f * float(i);
      participants[std::size_t(i)]->GetTransform().SetPosition({4.0f * std::cos(a), 1.5f, 4.0f * std::sin(a)});
      game::OrvelleDuelistVisual& v = *visuals[std::size_t(i)];
      // Each wizard acts every 10 frames, and the offset of 11 keeps any two from acting in the
      // same frame: wizard 0 acts on frames 10, 20, 30, wizard 1 on 9, 19, 29, wizard 2 on 8, 18,
      // 28.
      switch ((frame + 11 * i) % 40) {
        case 0: v.PlayForceOrbCast(); break;
        case 10: v.PlayHit({1.0f, 0.0f, 0.0f}, 14.0f); break;
        case 20: v.PlayRepulseCast(); break;
        case 30: v.PlayBlinkArrival(); break;
        default: break;
      }
    }
  }
};

void BM_WizardFrame(benchmark::State& state) {
  Rig rig;
  engine::World::Scope scope(rig.world);
  // 240 frames are six full 40-frame cycles, so every wizard has played each of its four actions
  // six times before counting starts.
  for (int i = 0; i < 240; ++i) {
    rig.Drive();
    rig.app.Frame(1.0 / 60.0);
  }
  const std::uint64_t before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Drive();
    rig.app.Frame(1.0 / 60.0);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames ? frames : 1);
  int installed = 0;
  // Adds 1 for each wizard whose model, animation and animator are all present, testing the
  // pointers before using them. A result below 4 means the timing covered less animation work than
  // intended.
  for (const auto* v : rig.visuals) installed += v->Wizard() && v->Animation() && v->Animation()->HasAnimator();
  state.counters["animated_wizards"] = installed;
}
BENCHMARK(BM_WizardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
