#pragma once
// Command-line flags of the game binary.
//   --headless        no window, no rendering (checks, bots)
//   --frames N        stop after N frames
//   --screenshot PNG  after the last frame, save it to PNG (needs a window; 30 frames unless
//                     --frames says otherwise)
//   --autoplay        a bot plays the human's seat (always so headless)
//   --mode MODE       OrvelleSurvival (default) or SuddenSkorrun
//   --measure-frames N  after a warm-up, time N frames back to back (no pacing) and print the
//                     frame time of the arena scene (needs a window)
//   --help
#include <cstdint>
#include <string>

#include "game/contracts/GameMode.h"

namespace game {

struct LaunchOptions {
  bool headless = false;
  bool help = false;
  std::int64_t frames = -1;  // negative: until the window closes
  std::string screenshotPath;
  bool autoplay = false;
  std::int64_t measureFrames = 0;  // 0: no measurement
  GameMode mode = GameMode::OrvelleSurvival;
};

struct LaunchParse {
  LaunchOptions options;
  std::string error;  // empty when the flags were understood
};

LaunchParse ParseLaunchOptions(int argc, const char* const* argv);
const char* LaunchUsage();

}  // namespace game
