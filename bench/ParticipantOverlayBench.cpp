// Four wizards showing every status overlay at once: shield, impact fragments, health danger,
// Void exposure with its damage pulses, gravity well, meteor warning with the falling body and
// its trail, and the renderer tint pulsing at the top danger tier with a hit flash every half
// second, over eight tinted parts each.
// - BM_ParticipantOverlays: one whole frame of a world holding only those (the engine's frame
//   included), every overlay shown all along; "allocs_per_frame" after the warm-up, 0 expected.
// - BM_ParticipantOverlaysBaseline: the same world with the overlays and the tint switched off:
//   what the engine's frame costs without them (subtract it from the first).
// - BM_ParticipantOverlaysCycling: the spells end and are cast again every 1.2 s, so each
//   meteor's body shows and hides; the engine's activation of the body allocates a little, once
//   per meteor, reported as "allocs_per_meteor".
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/spells/ParticipantSpellState.h"

namespace {

constexpr int Seats = 4;
constexpr const char* PartNames[] = {"Robe", "Hat", "HatBand", "OrvelleCore", "PlayerCrest", "StaffOrb", "SleeveRune", "Staff"};

struct Seat {
  engine::Entity* root = nullptr;
  game::ParticipantStatePresentation* overlays = nullptr;
  game::ParticipantVisualFeedback* tint = nullptr;
  float health = 20.0f;
};

struct Rig {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::vector<Seat> seats;
  std::uint64_t frame = 0;

  Rig() {
    engine::Scene& scene = world.GetScene();
    {
      engine::Scene::BuildScope build(scene);
      scene.CreateEntity("Effects").Add<game::CombatVFXController>().ringMaterial = engine::Material::Unlit("Lines");
      for (int i = 0; i < Seats; ++i) {
        Seat seat;
        seat.root = &scene.CreateEntity("Seat " + std::to_string(i));
        seat.root->GetTransform().SetPosition({i % 2 ? 6.0f : -6.0f, 1.0f, i < 2 ? -6.0f : 6.0f});
        seat.root->AddWith<game::ParticipantIdentity>([&](auto& id) { id.participantId = i; });
        seat.root->Add<game::ParticipantHealth>();
        seat.root->Add<game::ParticipantSpellState>();
        seat.root->Add<game::PlayerImpact>();
        seat.root->Add<game::PlayerElimination>();
        engine::Entity& visual = scene.CreateEntity("VisualRoot", &seat.root->GetTransform());
        for (const char* name : PartNames) {
          auto& part = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, name,
                                               engine::Material::Lit(name, {0.3f, 0.3f, 0.6f, 1.0f}));
          part.GetTransform().SetParent(&visual.GetTransform(), false);
        }
        seat.overlays = &visual.Add<game::ParticipantStatePresentation>();
        seat.tint = &seat.root->Add<game::ParticipantVisualFeedback>();
        seats.push_back(seat);
      }
    }
    for (Seat& seat : seats) {
      std::vector<engine::Ref<engine::Renderer>> renderers;
      for (auto* r : seat.root->FindAllInChildren<engine::MeshRenderer>()) renderers.emplace_back(r);
      seat.tint->Configure(renderers);
      seat.tint->SetIdentityColor({0.9f, 0.3f, 0.3f, 1.0f});
      seat.root->Find<game::PlayerImpact>()->ApplyAuthoritativeImpact(250.0f);
    }
  }

  // Every overlay kept up: the timed spells re-armed as they end (lasting `seconds`), health
  // draining in the Void.
  double seconds = 1.0e6;
  int meteors = 0;
  void Arm() {
    const double now = game::ParticipantSpellState::Clock();
    for (Seat& seat : seats) {
      auto& spells = *seat.root->Find<game::ParticipantSpellState>();
      if (!spells.ShieldActive()) spells.SetShield(now + seconds);
      if (!spells.GravityActive()) spells.SetGravity(seat.root->GetTransform().Position(), 3.0f, now + seconds);
      if (!spells.MeteorActive()) {
        spells.SetMeteor(seat.root->GetTransform().Position(), 2.0f, now + seconds);
        ++meteors;
      }
      seat.health = seat.health <= 2.0f ? 20.0f : seat.health - 0.05f;
      seat.root->Find<game::ParticipantHealth>()->SetState(game::GameMode::OrvelleSurvival, seat.health, true);
      if (frame % 30 == 0) seat.tint->Flash(engine::Color::White(), 0.22f);
    }
    ++frame;
  }
  void Frame() {
    Arm();
    app.Frame(1.0 / 60.0);
  }
};

void BM_ParticipantOverlays(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 240; ++i) rig.Frame();
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(bench::AllocationCount() - before) / double(frames);
  // A fixed stretch of frames counted outside the benchmark's own loop as well.
  const auto stretch = bench::AllocationCount();
  for (int i = 0; i < 600; ++i) rig.Frame();
  state.counters["allocs_in_600_more_frames"] = double(bench::AllocationCount() - stretch);
}
BENCHMARK(BM_ParticipantOverlays);

void BM_ParticipantOverlaysBaseline(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 240; ++i) rig.Frame();
  for (Seat& seat : rig.seats) {
    seat.overlays->SetEnabled(false);
    seat.tint->SetEnabled(false);
  }
  for (int i = 0; i < 10; ++i) rig.Frame();
  for (auto _ : state) rig.Frame();
}
BENCHMARK(BM_ParticipantOverlaysBaseline);

void BM_ParticipantOverlaysCycling(benchmark::State& state) {
  Rig rig;
  rig.seconds = 1.2;
  for (int i = 0; i < 240; ++i) rig.Frame();
  const auto before = bench::AllocationCount();
  const int meteorsBefore = rig.meteors;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    ++frames;
  }
  const double allocations = double(bench::AllocationCount() - before);
  state.counters["allocs_per_frame"] = allocations / double(frames);
  state.counters["allocs_per_meteor"] = allocations / double(std::max(1, rig.meteors - meteorsBefore));
}
BENCHMARK(BM_ParticipantOverlaysCycling);

}  // namespace

BENCHMARK_MAIN();
