#include "game/app/LaunchOptions.h"

#include <charconv>
#include <string_view>

namespace game {
namespace {

constexpr std::int64_t DefaultScreenshotFrames = 30;

bool ParseCount(std::string_view text, std::int64_t& out) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
  out = value;
  return true;
}

}  // namespace

LaunchParse ParseLaunchOptions(int argc, const char* const* argv) {
  LaunchParse result;
  LaunchOptions& o = result.options;
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    const bool hasValue = i + 1 < argc && argv[i + 1];
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--frames") {
      if (!hasValue || !ParseCount(argv[++i], o.frames)) {
        result.error = "--frames needs a whole number of frames (0 or more)";
        return result;
      }
      framesGiven = true;
    } else if (arg == "--mode") {
      if (!hasValue || !TryParseGameMode(argv[++i], o.mode)) {
        result.error = "--mode needs OrvelleSurvival or SuddenSkorrun";
        return result;
      }
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--measure-frames") {
      if (!hasValue || !ParseCount(argv[++i], o.measureFrames) || o.measureFrames == 0) {
        result.error = "--measure-frames needs a whole number of frames (1 or more)";
        return result;
      }
    } else if (arg == "--screenshot") {
      if (!hasValue || std::string_view(argv[i + 1]).empty()) {
        result.error = "--screenshot needs a file path";
        return result;
      }
      o.screenshotPath = argv[++i];
    } else {
      result.error = "unknown option: " + std::string(arg);
      return result;
    }
  }
  if (o.headless && !o.screenshotPath.empty()) {
    result.error = "--screenshot needs a window; it cannot be combined with --headless";
    return result;
  }
  if (o.headless && o.measureFrames > 0) {
    result.error = "--measure-frames times drawing; it cannot be combined with --headless";
    return result;
  }
  if (o.headless) o.autoplay = true;
  if (!o.screenshotPath.empty() && !framesGiven) o.frames = DefaultScreenshotFrames;
  return result;
}

const char* LaunchUsage() {
  return "usage: orvelle-skorrun [--mode OrvelleSurvival|SuddenSkorrun] [--headless] [--frames N]\n"
         "                      [--screenshot FILE.png] [--autoplay] [--measure-frames N]\n"
         "  --mode MODE         OrvelleSurvival (default: health, collapsing arenas) or SuddenSkorrun\n"
         "  --headless          run without a window or rendering (a bot plays your seat)\n"
         "  --frames N          stop after N frames\n"
         "  --screenshot PNG    save the last frame to PNG and stop (after 30 frames unless --frames)\n"
         "  --autoplay          a bot plays your seat\n"
         "  --measure-frames N  time N unpaced frames after a warm-up and print the frame time\n"
         "\n"
         "controls: W A S D move, the mouse aims, left click or 1 casts slot 0, 2 3 4 the others\n";
}


}  // namespace game
