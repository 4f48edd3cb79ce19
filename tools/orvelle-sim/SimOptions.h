#pragma once
// The command line of orvelle-sim:
//   --matches N           matches to run (default 1, at least 1)
//   --mode M              OrvelleSurvival (default) or SuddenSkorrun
//   --seed S              seed of the first match; match i uses S + i (default 1)
//   --max-sim-seconds T   a match still running after T simulated seconds is reported as
//                         unfinished (default 1800)
//   --loadouts L          default (every bot plays the mode's default loadout, as in the game) or
//                         random (every seat draws a valid loadout of the mode from the match's
//                         random source; for balancing)
//   --help
#include <cstdint>
#include <string>
#include <vector>

#include "SeatLoadouts.h"
#include "game/contracts/GameMode.h"

namespace orvellesim {

struct SimOptions {
  int matches = 1;
  game::GameMode mode = game::GameMode::OrvelleSurvival;
  std::uint32_t seed = 1;
  double maxSimSeconds = 1800.0;
  SeatLoadouts loadouts = SeatLoadouts::Default;
  bool help = false;
};

inline constexpr const char* Usage =
    "usage: orvelle-sim [--matches N] [--mode OrvelleSurvival|SuddenSkorrun] [--seed S] [--max-sim-seconds T]"
    " [--loadouts default|random]";

// False with `error` set for an unknown flag, a missing value or a value out of range.
bool ParseSimOptions(const std::vector<std::string>& arguments, SimOptions& options, std::string& error);

}  // namespace orvellesim
