// Four animators with 20 animated transforms each (position and rotation, three keys a curve),
// states switching every half second so crossfades and the cast blend run all the time.
// - BM_AnimatorFrame: a whole frame of a world holding only them; "allocs_per_frame" counts heap
//   allocations after the warm-up (expected 0).
// - BM_AnimatorEvaluate: the four Evaluate calls alone.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/anim/AnimationController.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"


namespace {

constexpr int Bones = 20;
constexpr int Animators = 4;

nlohmann::json Clip(float amplitude, float length) {
  nlohmann::json curves = nlohmann::json::array();
  for (int b = 0; b < Bones; ++b) {
    // Amplitude grows along the bones so that no two curves in a clip are alike: with 0.3, bone 0
    // moves by 0.015 and bone 19 by the full 0.3.
    const float a = amplitude * static_cast<float>(b + 1) / Bones;
    // The path has to match the tree that Rig builds under each animator's entity: a child "Rig"
    // holding "Bone0" to "Bone19". Each key is a time followed by three values, and the first and
    // last keys are equal, so the loop closes without a jump.
    curves.push_back({{"path", "Rig/Bone" + std::to_string(b)},
                      {"position", {{0.0, 0.0, 0.0, 0.0}, {length * 0.5, 0.0, a, 0.0}, {length, 0.0, 0.0, 0.0}}},
                      {"rotation", {{0.0, 0.0, 0.0, 0.0}, {length * 0.5, a * 30.0, a * 20.0, 0.0}, {length, 0.0, 0.0, 0.0}}}});
  }
  return {{"length", length}, {"loop", true}, {"curves", curves}};
}

nlohmann::json Controller() {
  nlohmann::json blend = nlohmann::json::array();
  // Thresholds 0 to 4 span the range that Drive sweeps CastPose through.
  for (int i = 0; i < 5; ++i) blend.push_back({{"threshold", i}, {"clip", Clip(0.2f * static_cast<float>(i + 1), 0.5f)}});
  nlohmann::json transitions = nlohmann::json::array();
  const char* names[] = {"Idle", "Move", "Cast"};
  for (int s = 0; s < 3; ++s) {
    // The index s ties each state to the State value that Drive sets: 0 Idle, 1 Move, 2 Cast. The
    // 0.15 s fade is 9 frames at 60 Hz, well inside the 30 frames between switches.
    transitions.push_back({{"to", names[s]}, {"duration", 0.15}, {"conditions", {{{"parameter", "State"}, {"equals", s}}}}});
  }
  return {{"parameters", {{{"name", "State"}, {"type", "int"}},
                          {{"name", "Speed"}, {"type", "float"}, {"default", 1.0}},
                          {{"name", "CastPose"}, {"type", "float"}}}},
          {"states", {{{"name", "Idle"}, {"clip", Clip(0.05f, 2.0f)}},
                      {{"name", "Move"}, {"speedParameter", "Speed"}, {"clip", Clip(0.3f, 0.8f)}},
                      {{"name", "Cast"}, {"blend", {{"parameter", "CastPose"}, {"clips", blend}}}}}},
          {"transitions", transitions}};
}

struct Rig {
  // The application refers to the world, so the world is declared first and outlives it.
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  std::vector<engine::Animator*> animators;
  int frame = 0;

  Rig() {
    std::string error;
    std::shared_ptr<const engine::AnimationController> controller = engine::AnimationController::FromJson(Controller(), error);
    engine::Scene& scene = world.GetScene();
    for (int i = 0; i < Animators; ++i) {
      engine::Entity& root = scene.CreateEntity("Wizard" + std::to_string(i));
      engine::Entity& rig = scene.CreateEntity("Rig", &root.GetTransform());
      for (int b = 0; b < Bones; ++b) scene.CreateEntity("Bone" + std::to_string(b), &rig.GetTransform());
      engine::Animator& animator = root.Add<engine::Animator>();
      animator.SetController(controller);
      animators.push_back(&animator);
    }
  }
  // Switches states every 30 frames and sweeps the blend and the pace.
  void Drive() {
    ++frame;
    for (std::size_t i = 0; i < animators.size(); ++i) {
      // Adding i puts neighbouring animators in different states. At frame 30 the four values are
      // 1, 2, 0 and 1.
      animators[i]->SetInteger("State", static_cast<std::int32_t>((frame / 30 + static_cast<int>(i)) % 3));
      // Runs from 0 to 239/60, about 3.98, then starts again, passing through all the gaps between
      // the blend thresholds.
      animators[i]->SetFloat("CastPose", static_cast<float>(frame % 240) / 60.0f);
      animators[i]->SetFloat("Speed", 0.5f + static_cast<float>(frame % 100) / 100.0f);
    }
  }
};

void BM_AnimatorFrame(benchmark::State& state) {
  Rig rig;
  // 120 frames take frame / 30 from 0 to 4, so each animator has been in all three states before
  // the count is read. Allocations made on first use stay out of the result.
  for (int i = 0; i < 120; ++i) {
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
  // The fallback to 1 avoids dividing by zero if the loop never ran.
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames ? frames : 1);
  state.counters["animated_transforms"] = Animators * Bones;
}
BENCHMARK(BM_AnimatorFrame)->Unit(benchmark::kMicrosecond);

void BM_AnimatorEvaluate(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.Drive();
    // Evaluate is called directly, without a world frame around it. The cost of Drive is still
    // part of the measured time.
    for (engine::Animator* a : rig.animators) a->Evaluate(1.0f / 60.0f);
  }
}
BENCHMARK(BM_AnimatorEvaluate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
