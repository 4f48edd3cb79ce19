// The host's steady frame allocates nothing. Counted with the benches' process-wide allocation
// counter (this executable replaces operator new); not timed.
#include <gtest/gtest.h>

#include <cstdint>

#include "bench/AllocationCounter.h"
#include "tests/netmatch/NetworkParticipantMatch.h"

namespace game::test {
namespace {

constexpr double Dt = 1.0 / 60.0;

// Runs every peer's frame like NetHarness::Step and returns what the host's frames allocated.
std::uint64_t HostFrameAllocations(ParticipantMatch& match, double& now, int frames) {
  std::uint64_t counted = 0;
  for (int i = 0; i < frames; ++i) {
    now += Dt;
    match.net.Network()->SetTime(now);
    const std::uint64_t before = bench::AllocationCount();
    match.net.Host().app->Frame(Dt);
    counted += bench::AllocationCount() - before;
    for (std::size_t c = 0; c + 1 < match.net.PeerCount(); ++c) match.net.Client(c).app->Frame(Dt);
  }
  return counted;
}

// Four seats in play, their values written every step: the hub, the participants and the
// network layer's tick (pose sampling, value diffs, clearing) allocate nothing on a listening host.
TEST(HostFrameAllocation, SteadyPlayOnAListeningHostAllocatesNothing) {
  ParticipantMatch match(0);
  for (int id = 0; id < 4; ++id) ASSERT_NE(match.SpawnBot(id), nullptr);
  match.SetPhase(RoundState::Playing);
  match.net.RunFor(2.0);  // bodies settled, buffers at the sizes steady play needs
  double now = match.net.Now();
  EXPECT_EQ(HostFrameAllocations(match, now, 240), 0u) << "over 240 host frames";
}

}  // namespace
}  // namespace game::test
