/*
 * Reads and sets CPU affinity through the Linux scheduler calls, where pid 0 means the calling
 * thread.
 */
#include "CorePinning.h"

#include <sched.h>

#include <cstdlib>

namespace bench {

std::vector<int> AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cores;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) cores.push_back(i);
  }
  return cores;
}

void PinThisThread(const std::vector<int>& cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cores) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

int ChosenServerCore(const std::vector<int>& allowed) {
  const char* chosen = std::getenv("ORVELLE_BENCH_CORE");
  // With the variable unset, allowed must not be empty. Text that is not a number becomes core 0.
  return chosen ? std::atoi(chosen) : allowed.front();
}

}  // namespace bench
