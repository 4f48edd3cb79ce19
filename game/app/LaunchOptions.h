#pragma once
// Command-line flags of the game binary.
//   --headless        no window, no rendering (checks, bots)
//   --frames N        stop after N frames
//   --screenshot PNG  after the last frame, save it to PNG (needs a window; 30 frames unless
//                     --frames says otherwise)
//   --autoplay        a bot plays the human's seat (always so headless)
//   --mode MODE       OrvelleSurvival (default) or SuddenSkorrun
//   --measure-frames N  after a warm-up, time N frames back to back (no pacing) and print the
//                     frame time of the scene then shown (needs a window)
//   --scene NAME      start in NAME instead of "Boot" (a registered scene; main checks)
//   --window WxH      the window (or headless screen) size in pixels; at least 960x540
//   --safe-area x,y,w,h  emulate a phone's safe area: pixels, origin at the bottom-left, inside
//                     the window
//   --touch           play as on a phone: the world acts as Android, the mouse is one finger
//                     and W/A/S/D a second one held on the on-screen stick (also when the
//                     environment variable ORVELLE_PLATFORM is "android")
//   --services-url URL  the online services to use (else ORVELLE_SERVICES_URL, else the local
//                     default); checked when the game first goes online
//   --net-host [PORT] host a direct network match on PORT (default 7777) in "NetworkPrototypeArena"
//   --net-start-at N  host: start once N participants (2 to 4) are registered; Enter on a host
//                     starts at any time, and asks for the rematch at match over
//   --net-bots        with --net-start-at N: once N humans are in, bots fill the empty seats
//                     (with --autoplay, implied headless, a bot plays the host's own seat and
//                     every peer picks its first offered upgrade; a headless network process
//                     leaves five seconds after match over, or once its host is gone after it)
//   --net-connect ADDR[:PORT]  join one at ADDR (numeric IPv4 or localhost), port 7777 by default
//                     (with --headless either runs in real time at the target frame rate)
//   --net-lag MS, --net-jitter MS, --net-loss PCT  development builds: what this process receives
//                     over ENet is held back MS milliseconds (± the jitter), and PCT percent of it
//                     lost (reliable traffic is resent: late, but in order and exactly once)
//   --online create[:MODE[:ARENA]] | join:CODE | quick
//                     start in "MainMenu" and, once its private-room panel is there, create a
//                     room (the mode, OrvelleSurvival by default; an arena id for OrvelleSurvival,
//                     random by default; the saved loadout), join one by its code, or quick play,
//                     as the panel's buttons do; each online state change then prints one JSON
//                     line on standard output. main refuses an arena id the catalog lacks.
//   --control         development builds (refused elsewhere): a reader thread takes lines of
//                     standard input (game/app/ControlLine.h: click, type, key), performed on
//                     the main thread through the interface's event injection; end of input
//                     only stops reading. With it, or with --online, every change of what the
//                     copy shows prints one JSON line on standard output (game/online/
//                     OnlineStateLine.h), and headless frames follow the clock.
//   --help
#include <cstdint>
#include <string>

#include "engine/core/Screen.h"
#include "game/contracts/GameMode.h"
#include "game/scenes/OnlineLaunchAction.h"

namespace game {

struct LaunchOptions {
  bool headless = false;
  bool help = false;
  std::int64_t frames = -1;  // negative: until the window closes
  std::string screenshotPath;
  bool autoplay = false;
  std::int64_t measureFrames = 0;  // 0: no measurement
  GameMode mode = GameMode::OrvelleSurvival;
  std::string scene = "Boot";
  int windowWidth = engine::Screen::DefaultWidth;
  int windowHeight = engine::Screen::DefaultHeight;
  bool hasSafeArea = false;
  engine::ScreenRect safeArea{};
  bool touch = false;
  std::string servicesUrl;
  enum class NetStart { None, Host, Connect };
  NetStart net = NetStart::None;
  std::string netAddress = "127.0.0.1";
  std::uint16_t netPort = 7777;
  int netStartAt = 0;  // 0: no automatic start
  bool netBots = false;
  // Development link conditioner on the ENet transport (all 0: off).
  std::int64_t netLagMs = 0;
  std::int64_t netJitterMs = 0;
  double netLossPercent = 0.0;
  OnlineLaunchRequest online;  // kind None: no --online
  bool control = false;        // --control
  // Frames follow the clock even without a window (a headless network peer).
  bool realTimeHeadless = false;
};

// A desktop window never gets smaller than this (layouts are landscape).
inline constexpr int MinimumWindowWidth = 960;
inline constexpr int MinimumWindowHeight = 540;
inline constexpr int MaximumWindowSide = 16384;

struct LaunchParse {
  LaunchOptions options;
  std::string error;  // empty when the flags were understood
};

LaunchParse ParseLaunchOptions(int argc, const char* const* argv);
const char* LaunchUsage();

// The value of ORVELLE_PLATFORM (null when unset): "android", in any letter case, turns touch
// play on; any other value leaves the options as they are.
void ApplyPlatformVariable(LaunchOptions& options, const char* value);

}  // namespace game
