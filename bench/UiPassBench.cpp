// The user-interface pass of a menu-sized screen: 40 buttons (each with its label) and 40 more
// labels, 80 labels in all, on a 1280×720 screen canvas, with the mouse moving over it.
//  - UiPassHeadless: one Application frame (event dispatch with hit tests and hover) plus the
//    draw list, no GPU. Counters: glyphs rasterised and labels laid out per frame (both 0 once
//    the text is unchanged), quads, batches, atlas bytes.
//  - UiPassRendered: whole frames drawn on whatever GL the machine offers (llvmpipe through
//    SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise), waiting for the GPU.
//    Counters: interface draw calls per frame, atlas bytes.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace {

using engine::Vec2;

engine::UiRect& Rect(engine::Scene& scene, const std::string& name, engine::Entity& parent, Vec2 position, Vec2 size) {
  engine::Entity& e = scene.CreateEntity(name, &parent.GetTransform());
  auto& rect = e.Add<engine::UiRect>();
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
  return rect;
}

std::vector<engine::Label*> BuildScreen(engine::Scene& scene) {
  std::vector<engine::Label*> labels;
  engine::Entity& canvas = scene.CreateEntity("Canvas");
  canvas.Add<engine::Canvas>();
  canvas.Add<engine::UiRaycaster>();
  scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  auto& back = Rect(scene, "Background", canvas, {0, 0}, {0, 0}).Owner().Add<engine::Image>();
  back.Rect().Stretch();
  back.SetColor({0.025f, 0.038f, 0.068f, 1});
  for (int i = 0; i < 40; ++i) {
    const Vec2 position(-720.0f + 360.0f * float(i % 5), 420.0f - 105.0f * float(i / 5));
    engine::UiRect& rect = Rect(scene, "Button" + std::to_string(i), canvas, position, {320, 80});
    auto& fill = rect.Owner().Add<engine::Image>();
    fill.SetColor(i % 3 == 0 ? engine::Color{0.35f, 0.85f, 0.88f, 1} : engine::Color{0.075f, 0.12f, 0.18f, 1});
    rect.Owner().Add<engine::Button>();
    auto& label = Rect(scene, "Label", rect.Owner(), {0, 0}, {290, 68}).Owner().Add<engine::Label>();
    label.SetText("BUTTON " + std::to_string(i) + "\n<color=#F0B85C>READY</color> \u2022 SLOT");
    label.SetFontSize(24);
    label.SetBold(true);
    labels.push_back(&label);
  }
  for (int i = 0; i < 40; ++i) {
    const Vec2 position(-780.0f + 400.0f * float(i % 5), -470.0f + 18.0f * float(i / 5));
    auto& label = Rect(scene, "Note" + std::to_string(i), canvas, position, {380, 18}).Owner().Add<engine::Label>();
    label.SetText("Status line " + std::to_string(i) + " \u2014 all quiet");
    label.SetFontSize(14);
    labels.push_back(&label);
  }
  return labels;
}

std::uint64_t Layouts(const std::vector<engine::Label*>& labels) {
  std::uint64_t total = 0;
  for (const engine::Label* label : labels) total += label->LayoutCount();
  return total;
}

void UiPassHeadless(benchmark::State& state) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  engine::Application app{world};
  engine::Input::Install(app);
  world.Slot<engine::Screen>().SetSize(1280, 720);
  const auto labels = BuildScreen(world.GetScene());
  engine::UiSystem& ui = world.Slot<engine::UiSystem>();
  engine::UiDrawList list;
  app.RunFrames(2);
  ui.BuildDrawList(world.GetScene(), list);
  engine::UiGlyphAtlas& atlas = world.Slot<engine::UiGlyphAtlas>();
  const std::uint64_t glyphsBefore = atlas.RasterisedGlyphs();
  const std::uint64_t layoutsBefore = Layouts(labels);
  engine::Input& input = world.Slot<engine::Input>();
  int frame = 0;
  for (auto _ : state) {
    input.MoveMouseTo({float(frame * 7 % 1280), float(frame * 3 % 720)});
    app.Frame(1.0 / 60.0);
    ui.BuildDrawList(world.GetScene(), list);
    benchmark::DoNotOptimize(list.vertices.data());
    ++frame;
  }
  const double frames = double(state.iterations());
  state.counters["glyphs/frame"] = double(atlas.RasterisedGlyphs() - glyphsBefore) / frames;
  state.counters["layouts/frame"] = double(Layouts(labels) - layoutsBefore) / frames;
  state.counters["quads"] = double(ui.LastDrawStats().quads);
  state.counters["batches"] = double(ui.LastDrawStats().batches);
  state.counters["atlasMB"] = double(atlas.MemoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(UiPassHeadless)->Unit(benchmark::kMillisecond);

void UiPassRendered(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  engine::Application app{world};
  engine::Platform platform(app, {.width = 1280, .height = 720});
  if (!platform.Open()) {
    state.SkipWithError(platform.LastError().c_str());
    return;
  }
  BuildScreen(world.GetScene());
  app.RunFrames(3);  // the first frames upload the atlas and allocate buffers
  for (auto _ : state) {
    app.Frame(1.0 / 60.0);
    glFinish();
  }
  auto* device = dynamic_cast<engine::GlRenderDevice*>(&world.Slot<engine::RenderSystem>().Device());
  state.SetLabel(platform.RendererDescription());
  state.counters["uiDrawCalls"] = device ? double(device->UiDrawCalls()) : -1.0;
  state.counters["atlasMB"] = double(world.Slot<engine::UiGlyphAtlas>().MemoryBytes()) / (1024.0 * 1024.0);
  platform.Close();
}
BENCHMARK(UiPassRendered)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
