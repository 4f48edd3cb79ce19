// Frame time of an arena-like scene at 1280×720 on whatever GL the machine offers (software
// llvmpipe on CI: SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise). Each iteration
// is one whole Application frame — scene update, frame building, drawing, swap — and waits for
// the GPU to finish, so the time is what a player would see.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"

namespace {

using engine::Color;
using engine::Vec3;

void BuildArena(engine::Scene& scene, int extraOrbs, int extraRings) {
  auto& cameraObject = scene.CreateEntity("Camera");
  const Vec3 eye(0, 22, -14);
  cameraObject.GetTransform().SetPositionAndRotation(eye, engine::LookRotation(-eye));
  cameraObject.Add<engine::Camera>();
  auto& ground = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Ground",
                                         engine::Material::Lit("Ground", {0.5f, 0.5f, 0.5f}));
  ground.GetTransform().SetPosition({0, -0.5f, 0});
  ground.GetTransform().SetLocalScale({16, 1, 16});
  const Color colors[] = {{0.32f, 0.78f, 1.0f}, {0.92f, 0.28f, 0.32f}, {0.96f, 0.68f, 0.18f}, {0.68f, 0.38f, 0.95f}};
  for (int i = 0; i < 4; ++i) {
    auto& wizard = engine::CreatePrimitive(scene, engine::PrimitiveType::Capsule, "Wizard",
                                           engine::Material::Lit("Wizard", colors[i]));
    wizard.GetTransform().SetPosition({i < 2 ? -4.0f : 4.0f, 1.0f, i % 2 ? 4.0f : -4.0f});
  }
  auto& line = scene.CreateEntity("Line").Add<engine::LineRenderer>();
  line.SetPositions({{-6, 0.05f, 6}, {6, 0.05f, 6}});
  line.SetWidth(0.2f, 0.2f);
  for (int i = 0; i < extraOrbs; ++i) {
    auto& orb = engine::CreatePrimitive(scene, engine::PrimitiveType::Sphere, "Orb",
                                        engine::Material::Lit("Orb", colors[i % 4], colors[i % 4] * 0.3f));
    orb.GetTransform().SetPosition({float(i % 15) - 7.0f, 0.5f, float(i / 15 % 15) - 7.0f});
    orb.GetTransform().SetLocalScale(Vec3(0.4f));
  }
  for (int i = 0; i < extraRings; ++i) {
    auto& ring = scene.CreateEntity("Ring").Add<engine::LineRenderer>();
    std::vector<Vec3> points;
    for (int k = 0; k < 28; ++k) {
      const float a = 6.2831853f * float(k) / 28.0f;
      points.push_back({std::cos(a) * 0.8f + float(i % 8) * 2 - 7, 0.1f, std::sin(a) * 0.8f + float(i / 8) * 2 - 7});
    }
    ring.SetPositions(std::move(points));
    ring.SetLoop(true);
    ring.SetWidth(0.06f, 0.06f);
    ring.SetColors(colors[i % 4].WithAlpha(0.8f), colors[i % 4].WithAlpha(0.8f));
  }
}

void RenderFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::Platform platform(app, {});
  if (!platform.Open()) {
    state.SkipWithError(platform.LastError().c_str());
    return;
  }
  BuildArena(world.GetScene(), int(state.range(0)), int(state.range(1)));
  app.RunFrames(3);  // first frames allocate the target and buffers
  for (auto _ : state) {
    app.Frame(1.0 / 60.0);
    glFinish();
  }
  state.SetLabel(platform.RendererDescription());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  platform.Close();
}

}  // namespace

// Screenshot-test scene; then the same with 200 orbs and 64 effect rings (a busy round).
BENCHMARK(RenderFrame)->Args({0, 0})->Args({200, 64})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
