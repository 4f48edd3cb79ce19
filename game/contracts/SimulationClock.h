#pragma once
// The clock of authoritative timelines (the arena collapse, timed spell effects): the network
// server time while a network peer runs, else scaled game time in double precision. The network
// layer installs its source for its world; nothing is installed offline.
#include <functional>

namespace game {

class SimulationClock {
 public:
  static double Now();
  // True while a network source is installed (a peer listens or is connected).
  static bool IsNetworked();
  static void SetNetworkSource(std::function<double()> source);
  static void ClearNetworkSource();
};

}  // namespace game
