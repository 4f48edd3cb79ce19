// Owner prediction in real fights: four seats of the whole game playing themselves over a link of
// 50 ± 15 ms each way with 2 % loss, on the manual clock. Bots cast, knock each other about, fall
// and are eliminated, and rounds reset. The host's knockbacks and throws force their corrections;
// what else corrects hard stays rare, and nothing is counted while an owner is eliminated.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/netmatch/NetworkMovementMetrics.h"
#include "game/netmatch/NetworkParticipant.h"
#include "tests/scenes/NetworkFightMatch.h"

namespace game::test {
namespace {

const netcode::LinkConditions Conditioned{.delaySeconds = 0.05, .jitterSeconds = 0.015, .loss = 0.02};

void Print(std::size_t c, const NetworkMovementMetrics& m) {
  std::string line = "client " + std::to_string(c + 1) + ": " + std::to_string(m.SmoothCorrectionCount()) +
                     " smooth, " + std::to_string(m.HardCorrectionCount()) + " hard over " +
                     std::to_string(m.ReconciliationSamples()) + " snapshots, mean " +
                     std::to_string(m.AverageReconciliationError()) + ";";
  for (int i = 0; i < NetworkCorrectionCauseCount; ++i) {
    const auto cause = static_cast<NetworkCorrectionCause>(i);
    const auto& f = m.ByCause(cause);
    if (f.samples == 0) continue;
    line += " " + std::string(NetworkCorrectionCauseName(cause)) + " " + std::to_string(f.smooth) + "/" +
            std::to_string(f.hard) + "/" + std::to_string(f.samples) + " " + std::to_string(f.AverageError());
  }
  std::printf("%s\n", line.c_str());
}

// The hard corrections the host did not force by a knockback, a throw or a new epoch.
int UnforcedHard(const NetworkMovementMetrics& m) {
  return m.HardCorrectionCount() - m.ByCause(NetworkCorrectionCause::Epoch).hard -
         m.ByCause(NetworkCorrectionCause::Locked).hard - m.ByCause(NetworkCorrectionCause::Thrown).hard;
}

TEST(NetworkFightPrediction, ConditionedAutoplayFightsCorrectHardOnlyWhereTheHostForcesIt) {
  NetworkFightMatch match(Conditioned, 11);
  ASSERT_TRUE(match.RunUntil([&] { return match.AllSeated() && match.HostRound() >= 1; }, 20.0));
  // Two whole rounds of fighting (or the match's end).
  ASSERT_TRUE(match.RunUntil([&] { return match.HostRound() >= 3 || match.HostMatchOver(); }, 240.0))
      << "round " << match.HostRound();
  int snapshots = 0, hard = 0, unforced = 0, eliminatedSamples = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    NetworkParticipant* seat = match.OwnSeat(c);
    ASSERT_NE(seat, nullptr) << c;
    engine::World::Scope scope(*match.Client(c).world);
    const NetworkMovementMetrics& m = seat->MovementMetrics();
    Print(c, m);
    snapshots += m.ReconciliationSamples();
    hard += m.HardCorrectionCount();
    unforced += UnforcedHard(m);
    eliminatedSamples += m.ByCause(NetworkCorrectionCause::Eliminated).samples;
    EXPECT_EQ(m.ByCause(NetworkCorrectionCause::Eliminated).hard, 0) << c;
    EXPECT_EQ(m.ByCause(NetworkCorrectionCause::Eliminated).smooth, 0) << c;
  }
  ASSERT_GT(snapshots, 3000);
  EXPECT_GT(eliminatedSamples, 0);  // the fights did eliminate owners
  // Eliminated owners thrown off the arena used to count a hard correction every snapshot.
  EXPECT_LE(unforced * 1000, snapshots * 3) << unforced << " unforced hard over " << snapshots;
  // The total is the host's doing (knockbacks, throws, epochs) and grows with how hard the four
  // seats fight, the host's own bot seat among them.
  EXPECT_LT(hard * 1000, snapshots * 100) << hard << " hard over " << snapshots;
  // An eliminated wizard comes to rest below the arena instead of falling out of the pose range.
  for (std::size_t d = 0; d < 4; ++d) {
    for (const std::string& w : (d == 0 ? match.Host() : match.Client(d - 1)).warnings) {
      EXPECT_EQ(w.find("non-finite pose"), std::string::npos) << "device " << d << ": " << w;
    }
  }
}

}  // namespace
}  // namespace game::test
