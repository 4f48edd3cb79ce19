/*
 * Turns the command line into LaunchOptions, or into one error text for the first problem found.
 * ParseLaunchOptions() reads the arguments left to right, handing values to small parsers that
 * accept a text only when all of it fits. Once every flag is read it checks the combinations and
 * fills in settings that follow from others, such as the scene of a network match. An error
 * returns at once with the options partly filled, so they count only when the error is empty.
 * ApplyPlatformVariable() works separately on options that already exist.
 */
#include "game/app/LaunchOptions.h"

#include <charconv>
#include <string>
#include <string_view>

#include "engine/core/BuildInfo.h"
#include "game/online/OnlineMenuController.h"
#include "game/online/RoomCodeNormalizer.h"
#include "netcode/EnetTransport.h"

namespace game {
namespace {

constexpr std::int64_t DefaultScreenshotFrames = 30;
// Inclusive limit for both --net-lag and --net-jitter. Their error message spells the number out,
// so change the two together.
constexpr std::int64_t MaximumNetLagMs = 10000;

// Requires the number to end where the text ends: "12x" stops at the x and is refused. Empty text
// and a leading plus sign fail in from_chars, and so does a value too large for 64 bits. On
// failure out keeps its old value.
bool ParseCount(std::string_view text, std::int64_t& out) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
  out = value;
  return true;
}

// "<a><sep><b>..." with every part a whole number 0 or more; exactly `count` parts.
bool ParseInts(std::string_view text, char separator, int* out, int count) {
  // For "960x540" the first pass finds the separator at 3, reads "960" and drops four characters;
  // the last pass takes all that is left, "540". A surplus part is caught there too: in "1x2x3"
  // the last part is "2x3", which stops at the x and fails.
  for (int i = 0; i < count; ++i) {
    const std::size_t end = i + 1 < count ? text.find(separator) : text.size();
    if (end == std::string_view::npos) return false;
    const std::string_view part = text.substr(0, end);
    int value = 0;
    const auto [stop, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || ec != std::errc() || stop != part.data() + part.size() || value < 0) return false;
    // Written part by part, so a later failure leaves the earlier entries changed. Callers pass a
    // scratch array and copy from it on success.
    out[i] = value;
    text.remove_prefix(i + 1 < count ? end + 1 : end);
  }
  return text.empty();
}

// Reads into a type wider than the port, so 70000 parses and is then refused by the range check
// instead of being cut to 16 bits. A minus sign fails because the target is unsigned, and port 0
// is refused as well.
bool ParsePort(std::string_view text, std::uint16_t& out) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return false;
  out = static_cast<std::uint16_t>(value);
  return true;
}

// "ADDR" or "ADDR:PORT"; the address numeric IPv4 or "localhost" (no name lookups).
bool ParseEndpoint(std::string_view text, std::string& address, std::uint16_t& port) {
  // Without a colon the port is left alone, so the caller's default stays: "localhost" keeps 7777,
  // "localhost:9000" sets 9000. A colon with nothing after it is refused by ParsePort(). The port
  // is stored before the host is checked, so a failed call may already have changed it.
  const std::size_t colon = text.rfind(':');
  std::string_view host = text;
  if (colon != std::string_view::npos) {
    if (!ParsePort(text.substr(colon + 1), port)) return false;
    host = text.substr(0, colon);
  }
  if (!netcode::EnetTransport::ParseAddress(std::string(host))) return false;
  address = std::string(host);
  return true;
}

// A percentage 0..100, decimals allowed ("2", "2.5").
bool ParsePercent(std::string_view text, double& out) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The range test is written as a negated "inside" test so that NaN, which from_chars can read
  // from "nan", is refused: every comparison with it is false.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(value >= 0.0 && value <= 100.0)) {
    return false;
  }
  out = value;
  return true;
}

constexpr const char* OnlineUsageError =
    "--online needs create[:OrvelleSurvival|SuddenSkorrun[:ARENA]], join:CODE or quick";

// "create[:MODE[:ARENA]]", "join:CODE" or "quick"; the error is empty when understood.
std::string ParseOnline(std::string_view text, OnlineLaunchRequest& out) {
  using Kind = OnlineLaunchRequest::Kind;
  // With no colon, substr takes the whole text as the verb. hasRest tells "quick" from "quick:",
  // whose rest is empty in both cases; the second is refused. For "create:OrvelleSurvival:3" the
  // verb is "create" and the rest "OrvelleSurvival:3", which is split again at its own first
  // colon.
  const std::size_t colon = text.find(':');
  const std::string_view verb = text.substr(0, colon);
  const std::string_view rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  const bool hasRest = colon != std::string_view::npos;
  if (verb == "quick" && !hasRest) {
    out.kind = Kind::Quick;
    return {};
  }
  if (verb == "join" && hasRest) {
    // What the panel's code field would take: letters and digits, at most its limit.
    const auto alphanumeric = [](const std::string& code) {
      for (const char c : code) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
      }
      return code.size() <= static_cast<std::size_t>(OnlineMenuController::CodeCharacterLimit);
    };
    // The character check runs on the code that TryNormalize() wrote, not on the raw text, and
    // accepts capitals and digits only. The 12 in the message is fixed text, while the real limit
    // comes from CodeCharacterLimit.
    if (!RoomCodeNormalizer::TryNormalize(rest, out.code) || !alphanumeric(out.code)) {
      return "--online join:CODE needs a room code of letters and digits (up to 12)";
    }
    out.kind = Kind::Join;
    return {};
  }
  if (verb != "create") return OnlineUsageError;
  // Set before the mode and arena are checked, so after an error the request may already say
  // Create.
  out.kind = Kind::Create;
  if (!hasRest) return {};
  const std::size_t second = rest.find(':');
  if (!TryParseGameMode(std::string(rest.substr(0, second)), out.mode)) {
    return "--online create:MODE needs OrvelleSurvival or SuddenSkorrun";
  }
  // No second colon means no arena was asked for, and arenaId keeps its default.
  if (second == std::string_view::npos) return {};
  if (out.mode != GameMode::OrvelleSurvival) {
    return "--online create:SuddenSkorrun plays on the fixed platform; an arena goes with OrvelleSurvival";
  }
  const std::string_view arena = rest.substr(second + 1);
  std::int32_t id = 0;
  const auto [end, ec] = std::from_chars(arena.data(), arena.data() + arena.size(), id);
  // A number too large for 32 bits sets ec and gets the same message as a word or a zero. Whether
  // such an arena exists is not checked here.
  if (arena.empty() || ec != std::errc() || end != arena.data() + arena.size() || id <= 0) {
    return "--online create:OrvelleSurvival:ARENA needs an arena id (a whole number above 0)";
  }
  out.arenaId = id;
  return {};
}

}  // namespace

// Works in two stages: the loop stores each flag, then the checks below it compare flags with each
// other. --help does not end the loop, so a bad flag after it still gives an error.
LaunchParse ParseLaunchOptions(int argc, const char* const* argv) {
  LaunchParse result;
  LaunchOptions& o = result.options;
  bool framesGiven = false;
  // Tells `--scene Boot` from the untouched default, which holds the same name. With --net-host
  // the first is refused, while the second is replaced by the network scene.
  bool sceneGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    // A value is simply the next argument, even one that starts with a dash; only the optional
    // port of --net-host looks at that. The tests below put !hasValue first, so ++i never steps
    // past the last argument.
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
    } else if (arg == "--touch") {
      o.touch = true;
    } else if (arg == "--services-url") {
      if (!hasValue || std::string_view(argv[i + 1]).empty()) {
        result.error = "--services-url needs an address such as http://127.0.0.1:8787";
        return result;
      }
      o.servicesUrl = argv[++i];
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--measure-frames") {
      // Zero parses as a count but is refused, since measureFrames 0 stands for no measurement.
      if (!hasValue || !ParseCount(argv[++i], o.measureFrames) || o.measureFrames == 0) {
        result.error = "--measure-frames needs a whole number of frames (1 or more)";
        return result;
      }
    } else if (arg == "--scene") {
      if (!hasValue || std::string_view(argv[i + 1]).empty()) {
        result.error = "--scene needs a scene name";
        return result;
      }
      o.scene = argv[++i];
      sceneGiven = true;
    } else if (arg == "--net-host" || arg == "--net-connect") {
      // One test covers both repeats and mixtures, because either flag moves net away from None.
      if (o.net != LaunchOptions::NetStart::None) {
        result.error = "--net-host and --net-connect go alone: host or join, once";
        return result;
      }
      if (arg == "--net-host") {
        o.net = LaunchOptions::NetStart::Host;
        // The port is optional, so an argument starting with a dash is left for the next pass:
        // `--net-host --headless` keeps port 7777. Anything else must be a valid port, and an
        // empty argument is refused.
        if (hasValue && argv[i + 1][0] != '-') {
          if (!ParsePort(argv[++i], o.netPort)) {
            result.error = "--net-host takes a port from 1 to 65535";
            return result;
          }
        }
      } else {
        o.net = LaunchOptions::NetStart::Connect;
        if (!hasValue || !ParseEndpoint(argv[++i], o.netAddress, o.netPort)) {
          result.error = "--net-connect needs ADDR[:PORT]: a numeric IPv4 address or localhost, a port from 1 to 65535";
          return result;
        }
      }
    } else if (arg == "--net-start-at") {
      std::int64_t count = 0;
      if (!hasValue || !ParseCount(argv[++i], count) || count < 2 || count > 4) {
        result.error = "--net-start-at needs a number of participants from 2 to 4";
        return result;
      }
      o.netStartAt = static_cast<int>(count);
    } else if (arg == "--online") {
      if (o.online.kind != OnlineLaunchRequest::Kind::None) {
        result.error = "--online goes once: create, join or quick";
        return result;
      }
      if (!hasValue) {
        result.error = OnlineUsageError;
        return result;
      }
      if (std::string error = ParseOnline(argv[++i], o.online); !error.empty()) {
        result.error = std::move(error);
        return result;
      }
    } else if (arg == "--net-bots") {
      o.netBots = true;
    } else if (arg == "--control") {
      if (!engine::IsDevelopmentBuild()) {
        result.error = "--control is a development option";
        return result;
      }
      o.control = true;
    } else if (arg == "--net-lag" || arg == "--net-jitter" || arg == "--net-loss") {
      // Checked before the value, so a build that refuses the flag says so even when its value is
      // missing or malformed.
      if (!engine::IsDevelopmentBuild()) {
        result.error = std::string(arg) + " is a development option";
        return result;
      }
      if (arg == "--net-loss") {
        if (!hasValue || !ParsePercent(argv[++i], o.netLossPercent)) {
          result.error = "--net-loss needs a percentage from 0 to 100";
          return result;
        }
      } else {
        // The reference picks the field and ParseCount() writes straight into it. A value over the
        // limit, such as 20000, is therefore already stored when the error returns.
        std::int64_t& ms = arg == "--net-lag" ? o.netLagMs : o.netJitterMs;
        if (!hasValue || !ParseCount(argv[++i], ms) || ms > MaximumNetLagMs) {
          result.error = std::string(arg) + " needs whole milliseconds from 0 to 10000";
          return result;
        }
      }
    } else if (arg == "--window") {
      int size[2] = {0, 0};
      // The limits come from the constants in the header, but the message spells them out, so the
      // two must change together.
      if (!hasValue || !ParseInts(argv[++i], 'x', size, 2) || size[0] < MinimumWindowWidth ||
          size[1] < MinimumWindowHeight || size[0] > MaximumWindowSide || size[1] > MaximumWindowSide) {
        result.error = "--window needs WIDTHxHEIGHT in pixels, from 960x540 to 16384x16384";
        return result;
      }
      o.windowWidth = size[0];
      o.windowHeight = size[1];
    } else if (arg == "--safe-area") {
      int r[4] = {0, 0, 0, 0};
      // The x and y may be 0, as for an area that starts in the corner; a width or height of 0
      // would leave no area.
      if (!hasValue || !ParseInts(argv[++i], ',', r, 4) || r[2] == 0 || r[3] == 0) {
        result.error = "--safe-area needs x,y,width,height in pixels (width and height above 0)";
        return result;
      }
      o.hasSafeArea = true;
      o.safeArea = engine::ScreenRect{float(r[0]), float(r[1]), float(r[2]), float(r[3])};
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
  // From here on flags are compared with each other. Doing this after the loop makes the order on
  // the command line irrelevant: --headless before or after --screenshot gives the same error.
  if (o.headless && !o.screenshotPath.empty()) {
    result.error = "--screenshot needs a window; it cannot be combined with --headless";
    return result;
  }
  if (o.headless && o.measureFrames > 0) {
    result.error = "--measure-frames times drawing; it cannot be combined with --headless";
    return result;
  }
  // Uses the final window size, so a --window given after --safe-area counts. At 1280x720,
  // "1000,0,400,700" reaches 1400 and is refused. Only the far edges need testing, because
  // ParseInts() lets no negative x or y through.
  if (o.hasSafeArea && (o.safeArea.x + o.safeArea.width > float(o.windowWidth) ||
                        o.safeArea.y + o.safeArea.height > float(o.windowHeight))) {
    result.error = "--safe-area must lie inside the window (" + std::to_string(o.windowWidth) + "x" +
                   std::to_string(o.windowHeight) + ")";
    return result;
  }
  if ((o.netStartAt > 0 || o.netBots) && o.net != LaunchOptions::NetStart::Host) {
    result.error = "--net-start-at and --net-bots are for the host (--net-host)";
    return result;
  }
  // Reached with netBots only when hosting, as the check above has already refused it otherwise.
  if (o.netBots && o.netStartAt == 0) {
    result.error = "--net-bots needs --net-start-at N: bots fill the empty seats once N players are in";
    return result;
  }
  if (o.net != LaunchOptions::NetStart::None) {
    // A scene named by the user is refused rather than silently replaced; naming the network scene
    // itself is allowed.
    if (sceneGiven && o.scene != "NetworkPrototypeArena") {
      result.error = "--net-host and --net-connect play in NetworkPrototypeArena, not " + o.scene;
      return result;
    }
    o.scene = "NetworkPrototypeArena";
    o.realTimeHeadless = o.headless;
  }
  if (o.online.kind != OnlineLaunchRequest::Kind::None) {
    if (o.net != LaunchOptions::NetStart::None) {
      result.error = "--online goes through the services; it cannot be combined with --net-host or --net-connect";
      return result;
    }
    if (sceneGiven && o.scene != "MainMenu") {
      result.error = "--online starts in MainMenu, not " + o.scene;
      return result;
    }
    o.scene = "MainMenu";
  }
  // A scripted or online copy talks to other processes: its frames follow the clock.
  if (o.online.kind != OnlineLaunchRequest::Kind::None || o.control) o.realTimeHeadless = o.headless;
  if (o.headless) o.autoplay = true;
  // An explicit --frames wins, even 0. Without it frames would stay negative, which means no frame
  // limit, and the screenshot is due after the last frame.
  if (!o.screenshotPath.empty() && !framesGiven) o.frames = DefaultScreenshotFrames;
  return result;
}

// Returns one string literal joined from the pieces below, so the caller must not free it.
// Defaults such as port 7777, 1280x720 and 30 frames are typed in by hand and must follow the
// values the options really use.
const char* LaunchUsage() {
  return "usage: orvelle-skorrun [--scene NAME] [--mode OrvelleSurvival|SuddenSkorrun] [--headless]\n"
         "                      [--frames N] [--screenshot FILE.png] [--autoplay] [--measure-frames N]\n"
         "                      [--window WxH] [--safe-area x,y,w,h] [--touch] [--services-url URL]\n"
         "                      [--net-host [PORT] [--net-start-at N [--net-bots]] | --net-connect ADDR[:PORT]]\n"
         "                      [--online create[:MODE[:ARENA]] | join:CODE | quick]\n"
         "  --scene NAME        start in NAME: Boot (default, then the main menu), MainMenu,\n"
         "                      PrototypeArena (the offline match), NetworkPrototypeArena or KitGallery\n"
         "  --mode MODE         OrvelleSurvival (default: health, collapsing arenas) or SuddenSkorrun\n"
         "  --headless          run without a window or rendering (a bot plays your seat)\n"
         "  --frames N          stop after N frames\n"
         "  --screenshot PNG    save the last frame to PNG and stop (after 30 frames unless --frames)\n"
         "  --autoplay          a bot plays your seat\n"
         "  --measure-frames N  time N unpaced frames after a warm-up and print the frame time\n"
         "  --window WxH        window size in pixels (default 1280x720, at least 960x540)\n"
         "  --safe-area x,y,w,h emulate a phone's safe area in pixels, origin bottom-left\n"
         "  --touch             play as on a phone: mouse as a finger, W/A/S/D on the stick\n"
         "  --services-url URL  the online services (else ORVELLE_SERVICES_URL, else http://127.0.0.1:8787)\n"
         "  --net-host [PORT]   host a direct network match (port 7777 unless given)\n"
         "  --net-start-at N    host: start the match once N participants (2 to 4) are in; Enter starts\n"
         "                      it at any time and asks for the rematch once the match is over\n"
         "  --net-bots          with --net-start-at N: once N players are in, bots fill the empty seats\n"
         "  --net-connect ADDR[:PORT]  join a direct network match (IPv4 or localhost, port 7777)\n"
         "  --online create[:MODE[:ARENA]]  create a private room (the saved loadout) from the main menu\n"
         "  --online join:CODE  join the private room CODE;  --online quick: quick play\n"
         "                      (each online state change prints one JSON line on standard output)\n"
         "  --control           development builds: read click TARGET, type [TARGET] TEXT and key NAME\n"
         "                      lines from standard input; print one JSON state line per change\n"
         "  --net-lag MS, --net-jitter MS, --net-loss PCT  development builds: slow down what\n"
         "                      this process receives over the network (lag ± jitter, loss)\n"
         "                      headless, either runs in real time at the target frame rate\n"
         "\n"
         "menu: click PLAY or press Enter to play, QUIT to leave\n"
         "controls: W A S D move, the mouse aims, left click or 1 casts slot 0, 2 3 4 the others\n";
}


// Only ever turns touch on, so a --touch given on the command line survives any value. The lengths
// are compared first, which keeps Android[i] in range in the loop. Letters are folded by hand for
// A to Z, independent of the locale: "Android" and "ANDROID" both match, "android " with a space
// does not.
void ApplyPlatformVariable(LaunchOptions& options, const char* value) {
  if (!value) return;
  const std::string_view text(value);
  constexpr std::string_view Android = "android";
  if (text.size() != Android.size()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != Android[i]) return;
  }
  options.touch = true;
}

}  // namespace game
