// The presentation of a busy moment all at once: 32 strokes and 20 rings alive, four shipped
// wizards ("Duelist/OrvelleDuelistVisual" animated by "DuelistAnimation") walking, casting and
// flinching while every status overlay shows on them (shield, impact fragments, health danger,
// Void exposure with its pulses, gravity well, meteor warning with its falling body and trail,
// the tint at the top danger tier with a hit flash every half second), and eight trailed
// projectiles in the round's looks flying circles; seen by a camera.
// - BM_PresentationFrame: one whole frame of that world (the engine's loop included) plus
//   building its render frame (mesh draws and every line and trail ribbon) into reused buffers.
// - BM_PresentationStep: the world's frame alone (the presentation's components at work).
// - BM_PresentationRenderFrame: building the render frame alone, the world advanced untimed.
// - BM_PresentationBaseline: the same frame with the presentation components switched off and
//   the effects stopped: the engine's own cost, to subtract from the first.
// "allocs_per_frame" counts heap allocations after the warm-up (replaced operator new); the
// world's frame makes none ("allocs_per_step"). Building the render frame still allocates
// ("allocs_per_render_frame"): the engine gathers each kind of renderer into a fresh list and
// its stable sorts take a temporary buffer; reusable lists there would bring it to 0.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/PooledCombatStroke.h"
#include "game/presentation/PooledRingEffect.h"
#include "game/presentation/ProjectileLook.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "game/spells/ParticipantSpellState.h"

namespace {

using engine::Vec3;
using game::ProjectileKind;
using game::SpellId;

constexpr int Strokes = 32;
constexpr int Rings = 20;
constexpr int Wizards = 4;
constexpr int Width = 1280;
constexpr int Height = 720;

struct Seat {
  engine::Entity* root = nullptr;
  game::OrvelleDuelistVisual* visual = nullptr;
  game::ParticipantStatePresentation* overlays = nullptr;
  game::ParticipantVisualFeedback* tint = nullptr;
  float health = 20.0f;
};

struct Rig {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::RenderFrame renderFrame;
  game::CombatVFXController* vfx = nullptr;
  std::vector<Seat> seats;
  std::vector<engine::Entity*> projectiles;
  int frame = 0;
  float now = 0.0f;

  Rig() {
    game::WizardCharacterBindings::Register(world.Slot<engine::ComponentRegistry>());
    engine::Scene& scene = world.GetScene();
    {
      engine::Scene::BuildScope build(scene);
      auto& eye = scene.CreateEntity("Camera");
      const Vec3 at(0, 22, -14);
      eye.GetTransform().SetPositionAndRotation(at, engine::LookRotation(-at));
      eye.Add<engine::Camera>();
      auto& ground = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Ground",
                                             engine::Material::Lit("Ground", {0.6f, 0.5f, 0.35f, 1.0f}));
      ground.GetTransform().SetPosition({0, -0.5f, 0});
      ground.GetTransform().SetLocalScale({16, 1, 16});
      vfx = &scene.CreateEntity("Effects").AddWith<game::CombatVFXController>([](game::CombatVFXController& c) {
        c.ringPoolSize = Rings;
        c.ringMaterial = engine::Material::Unlit("CombatLine");
      });
      for (int i = 0; i < Wizards; ++i) {
        Seat seat;
        seat.root = &scene.CreateEntity("Seat " + std::to_string(i));
        seat.root->GetTransform().SetPosition({i % 2 ? 6.0f : -6.0f, 1.0f, i < 2 ? -6.0f : 6.0f});
        seat.root->AddWith<game::ParticipantIdentity>([&](auto& id) { id.participantId = i; });
        seat.root->Add<game::ParticipantHealth>();
        seat.root->Add<game::ParticipantSpellState>();
        seat.root->Add<game::PlayerImpact>();
        seat.root->Add<game::PlayerElimination>();
        engine::Entity& visualRoot = scene.CreateEntity("VisualRoot", &seat.root->GetTransform());
        engine::Entity& model = scene.CreateEntity("CharacterModel", &visualRoot.GetTransform());
        engine::Entity& crest = scene.CreateEntity("PlayerCrest", &model.GetTransform());
        crest.SetActive(i == 0);
        scene.CreateEntity("ParticipantLabel", &visualRoot.GetTransform()).Add<game::BillboardLabel>();
        seat.visual = &visualRoot.AddWith<game::OrvelleDuelistVisual>([&](game::OrvelleDuelistVisual& v) {
          v.characterModel = engine::RefTo(&model);
          v.playerCrest = engine::RefTo(&crest);
        });
        seat.overlays = &visualRoot.Add<game::ParticipantStatePresentation>();
        seat.tint = &seat.root->Add<game::ParticipantVisualFeedback>();
        seats.push_back(seat);
      }
    }
    const std::pair<SpellId, ProjectileKind> looks[] = {
        {SpellId::FireOrb, ProjectileKind::Standard},       {SpellId::FireOrb, ProjectileKind::Standard},
        {SpellId::RicochetOrb, ProjectileKind::Standard},   {SpellId::RicochetOrb, ProjectileKind::Standard},
        {SpellId::Splitter, ProjectileKind::SplitterMain},  {SpellId::Splitter, ProjectileKind::SplitterShard},
        {SpellId::Splitter, ProjectileKind::SplitterShard}, {SpellId::RiftSwap, ProjectileKind::Standard},
    };
    for (const auto& [spell, kind] : looks) {
      engine::Entity* go = nullptr;
      {
        engine::Scene::BuildScope build(scene);
        go = &scene.CreateEntity("Projectile");
        game::ProjectileLook::Dress(*go);
      }
      game::ProjectileLook::Style(*go, spell, kind);
      projectiles.push_back(go);
    }
    // The wizard's parts exist once it has started: the tint covers them all.
    app.Frame(1.0 / 60.0);
    for (Seat& seat : seats) {
      std::vector<engine::Ref<engine::Renderer>> renderers;
      for (auto* r : seat.root->FindAllInChildren<engine::MeshRenderer>()) renderers.emplace_back(r);
      seat.tint->Configure(renderers);
      seat.tint->SetIdentityColor({0.9f, 0.3f, 0.3f, 1.0f});
      seat.root->Find<game::PlayerImpact>()->ApplyAuthoritativeImpact(250.0f);
    }
  }

  static Vec3 Spot(int i) { return {float(i % 8) * 2.0f - 7.0f, 1.5f, float(i / 8) * 2.0f - 4.0f}; }

  // Whatever effect has run out restarts, so all 32 strokes and 20 rings stay alive.
  void KeepEffectsAlive() {
    static constexpr game::CombatStroke shapes[] = {game::CombatStroke::Burst, game::CombatStroke::Bolt,
                                                    game::CombatStroke::Echo,  game::CombatStroke::Push,
                                                    game::CombatStroke::Rune,  game::CombatStroke::Temporal};
    for (int i = 0; i < Strokes; ++i) {
      game::PooledCombatStroke* s = vfx->StrokeAt(i);
      if (!s->IsPlaying()) s->Play(shapes[i % 6], Spot(i), Spot(i) + Vec3(3, 0, 1), {1, 0.4f, 0.1f, 1}, 1.0f, 0.3f);
    }
    for (int i = 0; i < Rings; ++i) {
      game::PooledRingEffect* r = vfx->RingAt(i);
      if (!r->IsPlaying()) r->Play(Spot(i), {0, 1, 0}, 0.1f, 1.2f, 0.25f, 0.08f, {0.3f, 0.7f, 1, 1});
    }
  }
  // Every overlay kept up (the spells never end), health draining in the Void, a hit flash
  // every half second.
  void KeepOverlaysUp() {
    const double clock = game::ParticipantSpellState::Clock();
    for (Seat& seat : seats) {
      auto& spells = *seat.root->Find<game::ParticipantSpellState>();
      if (!spells.ShieldActive()) spells.SetShield(clock + 1.0e6);
      if (!spells.GravityActive()) spells.SetGravity(seat.root->GetTransform().Position(), 3.0f, clock + 1.0e6);
      if (!spells.MeteorActive()) spells.SetMeteor(seat.root->GetTransform().Position(), 2.0f, clock + 1.0e6);
      seat.health = seat.health <= 2.0f ? 20.0f : seat.health - 0.05f;
      seat.root->Find<game::ParticipantHealth>()->SetState(game::GameMode::OrvelleSurvival, seat.health, true);
      if (frame % 30 == 0) seat.tint->Flash(engine::Color::White(), 0.22f);
    }
  }
  // The wizards walk small circles and cast, flinch and blink in turn; the projectiles fly
  // circles at 12 units a second.
  void Drive(bool presentation) {
    for (int i = 0; i < Wizards; ++i) {
      const float a = 0.02f * float(frame) + 1.57f * float(i);
      const Vec3 home{i % 2 ? 6.0f : -6.0f, 1.0f, i < 2 ? -6.0f : 6.0f};
      seats[std::size_t(i)].root->GetTransform().SetPosition(home + Vec3(std::cos(a), 0.0f, std::sin(a)));
      if (!presentation) continue;
      game::OrvelleDuelistVisual& v = *seats[std::size_t(i)].visual;
      switch ((frame + 11 * i) % 40) {
        case 0: v.PlayForceOrbCast(); break;
        case 10: v.PlayHit({1.0f, 0.0f, 0.0f}, 14.0f); break;
        case 20: v.PlayRepulseCast(); break;
        case 30: v.PlayBlinkArrival(); break;
        default: break;
      }
    }
    for (std::size_t i = 0; i < projectiles.size(); ++i) {
      const float a = now * 3.0f + float(i);
      projectiles[i]->GetTransform().SetPosition({4.0f * std::cos(a), 1.1f, 4.0f * std::sin(a)});
    }
  }
  void Step(bool presentation = true) {
    ++frame;
    now += 1.0f / 60.0f;
    if (presentation) {
      KeepEffectsAlive();
      KeepOverlaysUp();
    }
    Drive(presentation);
    app.Frame(1.0 / 60.0);
  }
  void BuildFrame() {
    engine::BuildRenderFrame(world.GetScene(), world.Slot<engine::RenderSettings>(), Width, Height, now, renderFrame);
  }
  // Switches the presentation off: the overlays, the tint, the wizards' visuals and animation,
  // the effects and the projectiles' looks, leaving the plain entities.
  void PresentationOff() {
    for (Seat& seat : seats) {
      seat.overlays->SetEnabled(false);
      seat.tint->SetEnabled(false);
      seat.visual->Owner().SetActive(false);
    }
    vfx->Owner().SetActive(false);
    for (engine::Entity* p : projectiles) {
      for (auto* trail : p->FindAllInChildren<engine::TrailRenderer>()) trail->SetEnabled(false);
    }
  }
};

void Report(benchmark::State& state, Rig& rig, std::uint64_t before, std::uint64_t frames) {
  state.counters["allocs_per_frame"] = double(bench::AllocationCount() - before) / double(frames ? frames : 1);
  state.counters["strokes"] = rig.vfx->ActiveStrokes();
  state.counters["rings"] = rig.vfx->ActiveRings();
  state.counters["line_vertices"] = double(rig.renderFrame.lineVertices.size());
  state.counters["mesh_draws"] = double(rig.renderFrame.opaque.size() + rig.renderFrame.transparent.size());
  int animated = 0;
  for (const Seat& seat : rig.seats) {
    animated += seat.visual->Wizard() && seat.visual->Animation() && seat.visual->Animation()->HasAnimator();
  }
  state.counters["animated_wizards"] = animated;
}

void WarmUp(Rig& rig) {
  for (int i = 0; i < 240; ++i) {
    rig.Step();
    rig.BuildFrame();
  }
}

void BM_PresentationFrame(benchmark::State& state) {
  Rig rig;
  WarmUp(rig);
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Step();
    rig.BuildFrame();
    benchmark::DoNotOptimize(rig.renderFrame.lineVertices.data());
    ++frames;
  }
  Report(state, rig, before, frames);
  // A fixed stretch counted outside the benchmark's own loop as well.
  const auto stretch = bench::AllocationCount();
  for (int i = 0; i < 600; ++i) {
    rig.Step();
    rig.BuildFrame();
  }
  state.counters["allocs_in_600_more_frames"] = double(bench::AllocationCount() - stretch);
  // Where they come from: the world's frame or the render frame's building.
  std::uint64_t inStep = 0, inBuild = 0;
  for (int i = 0; i < 600; ++i) {
    const auto a = bench::AllocationCount();
    rig.Step();
    const auto b = bench::AllocationCount();
    rig.BuildFrame();
    inStep += b - a;
    inBuild += bench::AllocationCount() - b;
  }
  state.counters["allocs_per_step"] = double(inStep) / 600.0;
  state.counters["allocs_per_render_frame"] = double(inBuild) / 600.0;
}
BENCHMARK(BM_PresentationFrame)->Unit(benchmark::kMicrosecond);

void BM_PresentationStep(benchmark::State& state) {
  Rig rig;
  WarmUp(rig);
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Step();
    ++frames;
  }
  Report(state, rig, before, frames);
}
BENCHMARK(BM_PresentationStep)->Unit(benchmark::kMicrosecond);

void BM_PresentationRenderFrame(benchmark::State& state) {
  Rig rig;
  WarmUp(rig);
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.Step();
    state.ResumeTiming();
    rig.BuildFrame();
    benchmark::DoNotOptimize(rig.renderFrame.lineVertices.data());
    ++frames;
  }
  Report(state, rig, before, frames);
}
BENCHMARK(BM_PresentationRenderFrame)->Unit(benchmark::kMicrosecond);

void BM_PresentationBaseline(benchmark::State& state) {
  Rig rig;
  WarmUp(rig);
  rig.PresentationOff();
  for (int i = 0; i < 30; ++i) {
    rig.Step(false);
    rig.BuildFrame();
  }
  const auto before = bench::AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.Step(false);
    rig.BuildFrame();
    benchmark::DoNotOptimize(rig.renderFrame.lineVertices.data());
    ++frames;
  }
  Report(state, rig, before, frames);
}
BENCHMARK(BM_PresentationBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
