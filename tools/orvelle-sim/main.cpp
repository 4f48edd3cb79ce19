// orvelle-sim: runs offline matches of four bots headless at full speed and prints one JSON line
// per match, then a summary line. Exit code 0 when every match finished, 1 when one ran out of
// time, 2 for bad flags.
#include <cstdio>
#include <exception>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "MatchRun.h"
#include "RunSummary.h"
#include "SimOptions.h"

namespace {

// Spells in some bot's loadout that no bot cast during the whole run.
std::set<std::string> UncastSpells(const std::vector<orvellesim::MatchReport>& reports) {
  std::set<std::string> carried{"FireOrb"};
  std::set<std::string> cast;
  for (const auto& report : reports) {
    for (const auto& [name, spells] : report.loadouts) carried.insert(spells.begin(), spells.end());
    for (const auto& [spell, count] : report.casts) {
      if (count > 0) cast.insert(spell);
    }
  }
  std::set<std::string> uncast;
  for (const auto& spell : carried) {
    if (spell != "None" && !cast.contains(spell)) uncast.insert(spell);
  }
  return uncast;
}

}  // namespace

int main(int argc, char** argv) {
  orvellesim::SimOptions options;
  std::string error;
  if (!orvellesim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::cerr << "orvelle-sim: " << error << "\n" << orvellesim::Usage << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << orvellesim::Usage << "\n";
    return 0;
  }
  std::vector<orvellesim::MatchReport> reports;
  bool allFinished = true;
  try {
    const game::SharedMatchContent content = game::SharedMatchContent::Build();
    for (int i = 0; i < options.matches; ++i) {
      const auto seed = static_cast<std::uint32_t>(options.seed + static_cast<std::uint32_t>(i));
      reports.push_back(orvellesim::RunMatch(content, options.mode, seed, options.maxSimSeconds, options.loadouts));
      std::cout << reports.back().ToJson().dump() << std::endl;
      allFinished = allFinished && reports.back().finished;
    }
  } catch (const std::exception& ex) {
    std::cerr << "orvelle-sim: " << ex.what() << "\n";
    return 1;
  }
  std::cout << orvellesim::Summarize(reports).dump() << std::endl;
  const auto uncast = UncastSpells(reports);
  std::cerr << "orvelle-sim: " << reports.size() << " match(es), " << (allFinished ? "all finished" : "some unfinished");
  if (!uncast.empty()) {
    std::cerr << "; never cast:";
    for (const auto& spell : uncast) std::cerr << " " << spell;
  }
  std::cerr << "\n";
  return allFinished ? 0 : 1;
}
