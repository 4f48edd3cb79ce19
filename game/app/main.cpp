// The game: parse the flags, make the world, register the scenes, open the platform, start in
// "Boot" (or the scene asked for), run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "netcode/LinkConditioner.h"
#include "services/client/ServicesClient.h"
#include "engine/platform/FrameTimeProbe.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/RunningPlatform.h"
#include "engine/render/Screenshot.h"
#include "game/app/ControlInbox.h"
#include "game/app/ControlRunner.h"
#include "game/app/LaunchOptions.h"
#include "game/app/StateLineProbe.h"
#include "game/arena/ArenaCatalog.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/scenes/AudioWiring.h"
#include "game/scenes/BootScene.h"
#include "game/scenes/KitGalleryScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/OnlineSessionWiring.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/shell/SceneNavigator.h"

namespace {

constexpr std::int64_t MeasureWarmupFrames = 60;

// The scene name is read after the measurement, so it is the scene active at the end of the
// measured frames.
void PrintFrameTime(engine::Application& app, const engine::Platform& platform, std::int64_t frames) {
  const engine::FrameTimeReport report = engine::FrameTimeProbe::Measure(app, MeasureWarmupFrames, frames);
  engine::World& world = app.GetWorld();
  const engine::Screen& screen = world.Slot<engine::Screen>();
  std::printf("%s frame time at %dx%d on %s: %s\n", world.Scenes().ActiveSceneName().c_str(), screen.Width(),
              screen.Height(), platform.RendererDescription().c_str(), report.Describe().c_str());
}

// The first scene: "Boot" as the game starts, or a scene entered the way the game enters it.
bool StartIn(engine::World& world, const std::string& scene) {
  // Scenes that SceneNavigator knows go through its own entry points, and any other name is loaded
  // directly. The navigator calls take no world, so the caller must have made this one current.
  if (scene == game::SceneNavigator::MainMenuSceneName) return game::SceneNavigator::LoadMainMenu();
  if (scene == game::SceneNavigator::MatchSceneName) return game::SceneNavigator::StartMatch();
  if (scene == game::SceneNavigator::NetworkPrototypeSceneName) return game::SceneNavigator::StartNetworkPrototype();
  return world.Scenes().Load(scene);
}

game::NetworkPrototypeArenaScene::Options NetworkSceneOptions(const game::LaunchOptions& launch) {
  using Start = game::NetworkPrototypeArenaScene::DirectStart;
  game::NetworkPrototypeArenaScene::Options options;
  // Any setting other than Host or Connect ends as None, which leaves the scene without a direct
  // start.
  options.start = launch.net == game::LaunchOptions::NetStart::Host      ? Start::Host
                  : launch.net == game::LaunchOptions::NetStart::Connect ? Start::Client
                                                                         : Start::None;
  options.address = launch.netAddress;
  options.port = launch.netPort;
  options.startAt = launch.netStartAt;
  options.bots = launch.netBots;
  options.autoplay = launch.autoplay;
  // A headless run has no window for anyone to close, so the scene is told to exit once a match is
  // over.
  options.exitAfterMatch = launch.headless;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const game::LaunchParse parsed = game::ParseLaunchOptions(argc, argv);
  // Bad arguments, an unknown scene and an unknown arena all exit with 2; failures while opening,
  // starting or taking the screenshot exit with 1.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "orvelle-skorrun: %s\n%s", parsed.error.c_str(), game::LaunchUsage());
    return 2;
  }
  game::LaunchOptions launch = parsed.options;
  // This changes the mutable copy before anything else reads it, so all the setup below sees the
  // adjusted options. getenv gives null when the variable is unset, and that is passed on as it
  // is.
  game::ApplyPlatformVariable(launch, std::getenv("ORVELLE_PLATFORM"));
  if (launch.help) {
    std::fputs(game::LaunchUsage(), stdout);
    return 0;
  }

  // Headless runs are checks: they keep preferences in memory and leave the player's alone.
  engine::World world(engine::WorldOptions{.prefsPath = launch.headless ? "" : engine::Prefs::DefaultPath()});
  engine::Application app(world);
  // The shared random source starts from a fixed seed; a game draws from system entropy (the
  // quick-play search pauses, among others, must differ between devices).
  world.GetRandom().Seed(std::random_device{}());
  game::RegisterMusicStartup(world.Scenes());
  game::BootScene::Register(world.Scenes());
  game::MainMenuScene::Register(world.Scenes());
  game::KitGalleryScene::Register(world.Scenes());
  game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = launch.autoplay});
  game::NetworkPrototypeArenaScene::Register(world.Scenes(), NetworkSceneOptions(launch));
  // Has to come after all the Register calls, and comes before the platform opens so that a
  // mistyped name ends the program without a window.
  if (!world.Scenes().Has(launch.scene)) {
    std::fprintf(stderr, "orvelle-skorrun: --scene %s: no such scene (Boot, MainMenu, PrototypeArena, NetworkPrototypeArena or KitGallery)\n",
                 launch.scene.c_str());
    return 2;
  }
  // An arena id of 0 means none was asked for. ArenaCatalog::Load works on the current world,
  // hence the short scope here; the lasting one is opened only after the platform. If the catalog
  // is missing or empty, Load gives the built-in one, and then only its id passes.
  if (launch.online.arenaId != 0) {
    const engine::World::Scope scope(world);
    if (!game::ArenaCatalog::Load()->Resolve(launch.online.arenaId)) {
      std::fprintf(stderr, "orvelle-skorrun: --online create: no arena %d in the arena catalog\n",
                   static_cast<int>(launch.online.arenaId));
      return 2;
    }
  }

  // Scripted copies: the state line at each frame start and at each session state change, and
  // with --control the commands read from standard input. Installed before the platform so
  // its events come first and Input begins the frame after the commands' events.
  game::StateLineProbe stateLine;
  const bool scripted = launch.control || launch.online.kind != game::OnlineLaunchRequest::Kind::None;
  std::unique_ptr<game::ControlInbox> inbox;
  std::unique_ptr<game::ControlRunner> runner;
  if (scripted) {
    // Both hooks share one probe, so a change already printed in the middle of a frame is not
    // printed again at the next frame start.
    world.Slot<game::OnlineStateEcho>().emit = [&stateLine, &world] { stateLine.Emit(world); };
    app.BeforeFrame = [&stateLine, &world] { stateLine.Emit(world); };
  }
  if (launch.control) {
    // Install receives plain references, so main keeps ownership of both objects for the whole
    // run. Descriptor 0 is standard input.
    inbox = std::make_unique<game::ControlInbox>(0);
    runner = std::make_unique<game::ControlRunner>(world);
    game::ControlRunner::Install(app, *runner, *inbox);
  }

  engine::Platform platform(app, engine::PlatformOptions{.headless = launch.headless,
                                                         .width = launch.windowWidth,
                                                         .height = launch.windowHeight,
                                                         .minimumWidth = game::MinimumWindowWidth,
                                                         .minimumHeight = game::MinimumWindowHeight,
                                                         .realTimeHeadless = launch.realTimeHeadless});
  if (!platform.Open()) {
    std::fprintf(stderr, "orvelle-skorrun: %s\n", platform.LastError().c_str());
    return 1;
  }
  // The safe area and touch overrides follow Open(), so nothing that Open() writes to these slots
  // can replace them.
  if (launch.hasSafeArea) world.Slot<engine::Screen>().SetEmulatedSafeArea(launch.safeArea);
  if (launch.touch) {
    world.Slot<engine::RunningPlatform>().SetAndroid(true);
    world.Slot<engine::Input>().SetEmulateTouchFromMouse(true);
  }
  game::MatchModeSelection::Select(launch.mode);
  // An empty option leaves the client's own URL setting untouched.
  if (!launch.servicesUrl.empty()) world.Slot<services::ServicesClient>().SetConfiguredUrl(launch.servicesUrl);
  // The flags are in milliseconds and percent, the settings in seconds and fractions: 80 ms
  // becomes 0.08 and 2.5 percent becomes 0.025.
  world.Slot<netcode::LinkConditionerSettings>() = netcode::LinkConditionerSettings{
      .lagSeconds = static_cast<double>(launch.netLagMs) / 1000.0,
      .jitterSeconds = static_cast<double>(launch.netJitterMs) / 1000.0,
      .loss = launch.netLossPercent / 100.0};
  // Stays open until main returns, so starting the scene, running, the screenshot and the quit
  // notice all happen with this world current.
  engine::World::Scope scope(world);
  if (!StartIn(world, launch.scene)) return 1;
  // Needs the scene that StartIn put in place, so it cannot move above that call.
  game::OnlineLaunchAction::Attach(world.GetScene(), launch.online);
  // Measuring replaces the normal run: with a positive measureFrames the launch.frames value is
  // not used.
  if (launch.measureFrames > 0) {
    PrintFrameTime(app, platform, launch.measureFrames);
  } else {
    platform.Run(launch.frames);
  }

  int status = 0;
  // Taken while the platform is still open. A failure changes only the exit status, and the
  // shutdown steps below still run.
  if (!launch.screenshotPath.empty() && !engine::Screenshot(world, launch.screenshotPath)) status = 1;
  platform.NotifyQuit();
  platform.Close();
  return status;
}
