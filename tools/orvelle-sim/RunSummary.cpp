/*
 * Folds the match reports into one JSON object of wins, win rates and cast totals. Wins are
 * credited by comparing each seat's name with the report's matchWinner, so a match without a
 * winner raises only the carried counts.
 */
#include "RunSummary.h"

#include <map>
#include <set>
#include <string>

namespace orvellesim {
namespace {

struct Tally {
  int carried = 0;
  int wins = 0;
};

// Zero matches give 0.0 instead of a division by zero.
double Rate(int wins, int matches) { return matches > 0 ? static_cast<double>(wins) / matches : 0.0; }

}  // namespace

nlohmann::json Summarize(const std::vector<MatchReport>& reports) {
  int finished = 0;
  std::map<std::string, Tally> seats;
  std::map<std::string, Tally> spells;
  std::map<std::string, int> casts;
  for (const MatchReport& report : reports) {
    // Added before the finished test, so casts from unfinished matches count as well.
    for (const auto& [spell, count] : report.casts) casts[spell] += count;
    // Indexing creates the entry, so a seat that never finished a match is still listed with 0
    // wins.
    for (const auto& [seat, loadout] : report.loadouts) seats[seat];
    if (!report.finished) continue;
    ++finished;
    for (const auto& [seat, loadout] : report.loadouts) {
      const bool won = seat == report.matchWinner;
      Tally& tally = seats[seat];
      ++tally.carried;
      tally.wins += won ? 1 : 0;
      // The set counts a spell once per seat and match. Ten won matches with four seats give
      // FireOrb 40 carried and 10 wins, a rate of 0.25.
      std::set<std::string> carried{"FireOrb"};
      for (const std::string& spell : loadout) {
        if (spell != "None") carried.insert(spell);
      }
      for (const std::string& spell : carried) {
        ++spells[spell].carried;
        spells[spell].wins += won ? 1 : 0;
      }
    }
  }
  // Starts as an object so that an empty run prints {} and not null.
  nlohmann::json seatJson = nlohmann::json::object();
  for (const auto& [seat, tally] : seats) {
    seatJson[seat] = {{"wins", tally.wins}, {"winRate", Rate(tally.wins, finished)}};
  }
  nlohmann::json spellJson = nlohmann::json::object();
  for (const auto& [spell, tally] : spells) {
    spellJson[spell] = {{"carried", tally.carried}, {"wins", tally.wins}, {"winRate", Rate(tally.wins, tally.carried)}};
  }
  nlohmann::json summary;
  summary["matches"] = reports.size();
  summary["finished"] = finished;
  summary["seats"] = seatJson;
  summary["spells"] = spellJson;
  summary["casts"] = casts;
  return nlohmann::json{{"summary", summary}};
}

}  // namespace orvellesim
