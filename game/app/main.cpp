// The game: parse the flags, make the world, open the platform, load the first scene, run.
#include <cstdio>
#include <string_view>

#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "game/app/LaunchOptions.h"
#include "game/app/PlaceholderArena.h"

namespace {
constexpr std::string_view FirstScene = "PrototypeArena";
}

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
  engine::World world(engine::WorldOptions{.prefsPath = launch.headless ? "" : game::DefaultPrefsPath()});
  engine::Application app(world);
  game::RegisterPlaceholderArena(world.Scenes());

  engine::Platform platform(app, engine::PlatformOptions{.headless = launch.headless});
  if (!platform.Open()) {
    std::fprintf(stderr, "orvelle-skorrun: %s\n", platform.LastError().c_str());
    return 1;
  }
  if (!world.Scenes().Load(FirstScene)) return 1;
  platform.Run(launch.frames);

  int status = 0;
  if (!launch.screenshotPath.empty() && !engine::Screenshot(world, launch.screenshotPath)) status = 1;
  platform.NotifyQuit();
  platform.Close();
  return status;
}
