/*
 * Reads the command line from left to right into SimOptions and stops at the first error. Options
 * not named keep the values they came in with, a repeated flag takes its last value, and on
 * failure the values already parsed stay set.
 */
#include "SimOptions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace orvellesim {
namespace {

// The whole text must be used up: "12x" and "1.5" fail for an integer, as does an empty string.
// Numbers outside the type's range fail too, so "-1" is refused for an unsigned seed.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& arguments, SimOptions& options, std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    // Parsing goes on after help, so a bad flag behind it is still an error.
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      continue;
    }
    // The last branch below takes whatever is left as --max-sim-seconds, so a new flag needs both
    // an entry here and a branch of its own.
    if (flag != "--matches" && flag != "--mode" && flag != "--seed" && flag != "--max-sim-seconds" &&
        flag != "--loadouts") {
      error = "unknown option \"" + flag + "\"";
      return false;
    }
    if (i + 1 >= arguments.size()) {
      error = flag + " needs a value";
      return false;
    }
    const std::string& value = arguments[++i];
    if (flag == "--matches") {
      if (!ParseNumber(value, options.matches) || options.matches < 1) {
        error = "--matches needs a whole number of at least 1, not \"" + value + "\"";
        return false;
      }
    } else if (flag == "--mode") {
      if (!game::TryParseGameMode(value, options.mode)) {
        error = "--mode must be OrvelleSurvival or SuddenSkorrun, not \"" + value + "\"";
        return false;
      }
    } else if (flag == "--seed") {
      if (!ParseNumber(value, options.seed)) {
        error = "--seed needs a whole number from 0 to 4294967295, not \"" + value + "\"";
        return false;
      }
    } else if (flag == "--loadouts") {
      if (value == "default") {
        options.loadouts = SeatLoadouts::Default;
      } else if (value == "random") {
        options.loadouts = SeatLoadouts::Random;
      } else {
        error = "--loadouts must be default or random, not \"" + value + "\"";
        return false;
      }
    } else if (!ParseNumber(value, options.maxSimSeconds) || !std::isfinite(options.maxSimSeconds) ||
               options.maxSimSeconds <= 0.0) {
      error = "--max-sim-seconds needs a positive number of seconds, not \"" + value + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace orvellesim
