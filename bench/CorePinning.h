#pragma once
// Pins benchmark threads to cores so that a server under test and its load stay apart. Threads
// made while pinned inherit the pin (a server's pool lands on its core).
#include <vector>

namespace bench {

// The cores this process may run on.
std::vector<int> AllowedCores();
void PinThisThread(const std::vector<int>& cores);
// ORVELLE_BENCH_CORE picks the server's core (default: the first allowed; -1: no pinning).
int ChosenServerCore(const std::vector<int>& allowed);

}  // namespace bench
