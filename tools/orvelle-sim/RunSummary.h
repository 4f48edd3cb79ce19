#pragma once
// The line orvelle-sim prints after all matches: wins per seat, and for every spell the win rate
// of the seats that carried it (match wins over matches carried, finished matches only; every
// seat carries FireOrb), and the accepted casts per spell over all matches. With four seats an even field gives every spell about 0.25.
#include <vector>

#include <nlohmann/json.hpp>

#include "MatchRecorder.h"

namespace orvellesim {

nlohmann::json Summarize(const std::vector<MatchReport>& reports);

}  // namespace orvellesim
