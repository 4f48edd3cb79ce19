#pragma once
// One offline match with four bots in a world of its own, seeded, on a manual clock of fixed
// 0.02-second frames (one physics step each) and without rendering, run until it is over or the
// time limit is reached. With random seat loadouts every seat draws its loadout from the match's
// random source before the driver starts. The authored catalogs come from `content`, built once
// per run, so a match's world does not read and validate them again.
#include <cstdint>

#include "MatchRecorder.h"
#include "SimOptions.h"
#include "game/scenes/SharedMatchContent.h"

namespace orvellesim {

inline constexpr double FrameSeconds = 0.02;

MatchReport RunMatch(const game::SharedMatchContent& content, game::GameMode mode, std::uint32_t seed,
                     double maxSimSeconds, SeatLoadouts loadouts = SeatLoadouts::Default);

}  // namespace orvellesim
