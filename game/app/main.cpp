// The game: parse the flags, make the world, open the platform, load the offline match, run.
#include <cstdio>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Screen.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "engine/platform/FrameTimeProbe.h"
#include "game/app/LaunchOptions.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/scenes/PrototypeArenaScene.h"

namespace {

constexpr std::int64_t MeasureWarmupFrames = 60;

void PrintFrameTime(engine::Application& app, const engine::Platform& platform, std::int64_t frames) {
  const engine::FrameTimeReport report = engine::FrameTimeProbe::Measure(app, MeasureWarmupFrames, frames);
  const engine::Screen& screen = app.GetWorld().Slot<engine::Screen>();
  std::printf("PrototypeArena frame time at %dx%d on %s: %s\n", screen.Width(), screen.Height(),
              platform.RendererDescription().c_str(), report.Describe().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const game::LaunchParse parsed = game::ParseLaunchOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "orvelle-skorrun: %s\n%s", parsed.error.c_str(), game::LaunchUsage());
    return 2;
  }
  const game::LaunchOptions& launch = parsed.options;
  if (launch.help) {
    std::fputs(game::LaunchUsage(), stdout);
    return 0;
  }

  // Headless runs are checks: they keep preferences in memory and leave the player's alone.
  engine::World world(engine::WorldOptions{.prefsPath = launch.headless ? "" : engine::Prefs::DefaultPath()});
  engine::Application app(world);
  game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = launch.autoplay});

  engine::Platform platform(app, engine::PlatformOptions{.headless = launch.headless});
  if (!platform.Open()) {
    std::fprintf(stderr, "orvelle-skorrun: %s\n", platform.LastError().c_str());
    return 1;
  }
  game::MatchModeSelection::Select(launch.mode);
  if (!world.Scenes().Load(game::PrototypeArenaScene::Name)) return 1;
  if (launch.measureFrames > 0) {
    PrintFrameTime(app, platform, launch.measureFrames);
  } else {
    platform.Run(launch.frames);
  }

  int status = 0;
  if (!launch.screenshotPath.empty() && !engine::Screenshot(world, launch.screenshotPath)) status = 1;
  platform.NotifyQuit();
  platform.Close();
  return status;
}
