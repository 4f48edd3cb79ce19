// The online round flow with the real round controller, host and clients in one process over
// the in-memory network: the intro on server time, rounds and scores on every device, every
// upgrade phase, the match winner, rematches, leaving in each phase and refused calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "netcode/NetworkObject.h"
#include "tests/netmatch/RoundMatch.h"

namespace game::test {
namespace {

// Length of one host step, used as the tolerance for timed changes: a phase that ends at time T
// must show on the first step at or after T, so the checks accept T up to T + Frame, plus a hair
// for rounding.
constexpr double Frame = 1.0 / 60.0;
// Expected gap between a successful start and the published IntroEndsAt. It is built from the
// configured intro length, so a change to that constant carries through to the check.
constexpr double IntroSeconds = static_cast<double>(NetworkPrototypeConfig::RoundIntroDurationSeconds) + 2.25;

// Runs `f` with the given peer entered as the current one. The scope object lives until after `f`
// has returned, so the whole call runs inside it; the plain `auto` return type hands results back
// by value. An index past the last peer throws from `at`.
template <class F>
auto OnPeer(RoundMatch& m, std::size_t peer, F&& f) {
  auto scope = m.peers.at(peer).peer->Enter();
  return f();
}

// Copies the ids out as owned strings in list order, so back() is the newest upgrade and two
// peers' lists can be compared with ==, order included.
std::vector<std::string> Applied(const NetworkParticipant& p) {
  std::vector<std::string> ids;
  for (const auto& text : p.appliedUpgradeIds.Items()) ids.emplace_back(text.View());
  return ids;
}

// Index of the first status equal to `text` at or after `from`; -1 when none.
int StatusAt(const std::vector<std::string>& statuses, const std::string& text, int from = 0) {
  for (int i = from; i < static_cast<int>(statuses.size()); ++i) {
    if (statuses[static_cast<std::size_t>(i)] == text) return i;
  }
  return -1;
}

struct LinkCase {
  const char* name;
  netcode::LinkConditions link;
  // It must also stay below the 2 s round pause, because the pause check in the match test
  // subtracts it from 2.0.
  double settle;  // long enough for reliable traffic to land
};

// GoogleTest finds this by argument lookup and prints the link's name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class WholeMatch : public ::testing::TestWithParam<LinkCase> {};

// Checks every peer shows the host's phase, round and scores.
void ExpectPeersAgree(RoundMatch& m, const std::string& when) {
  const NetworkMatchHub& host = *m.hub;
  for (std::size_t peer = 1; peer < m.peers.size(); ++peer) {
    const NetworkMatchHub* hub = m.HubOn(peer);
    // A fatal failure here leaves this helper but not the calling test, which goes on with its
    // next check.
    ASSERT_NE(hub, nullptr) << when;
    EXPECT_EQ(hub->Phase(), host.Phase()) << when << " on peer " << peer;
    EXPECT_EQ(hub->CurrentRound(), host.CurrentRound()) << when << " on peer " << peer;
    for (int id = 0; id < 4; ++id) {
      EXPECT_EQ(hub->GetScore(id), m.authority->GetScore(ParticipantId(id))) << when << " P" << id + 1 << " on " << peer;
    }
  }
}

// One match of seven rounds and six upgrade phases over the given link. Each round checks the
// timed change on the host first, then lets the link settle and checks every peer. The rematch
// calls come last because they wipe the scores and upgrades the earlier checks read.
TEST_P(WholeMatch, FourHumansPlayToTheMatchWinnerThroughEveryUpgradePhaseAndOnlyTheHostRestarts) {
  const LinkCase& param = GetParam();
  // Three clients plus the host make four peers, so peer indexes run from 0 to 3 and each peer
  // spawns one human seat.
  RoundMatch m(3, GameMode::SuddenSkorrun, param.link);
  for (std::size_t peer = 0; peer < 4; ++peer) ASSERT_NE(m.SpawnHuman(peer), nullptr);
  m.net.RunFor(param.settle);
  EXPECT_EQ(m.peers[2].label->Text(), "CONNECTED PLAYERS: 4 / 4");

  // Read before the start call, and no step runs before the intro check below, so the published
  // end can be compared to within 1e-9.
  const double startedAt = m.HostTime();
  ASSERT_TRUE(OnPeer(m, 0, [&] { return m.controller->ServerTryStartMatch(); }));
  EXPECT_FALSE(OnPeer(m, 0, [&] { return m.controller->ServerTryStartMatch(); }));  // not in Waiting any more
  EXPECT_EQ(m.controller->State(), RoundState::Resetting);
  EXPECT_NEAR(m.hub->IntroEndsAt(), startedAt + IntroSeconds, 1e-9);
  for (int id = 0; id < 4; ++id) EXPECT_TRUE(m.seats[static_cast<std::size_t>(id)]->loadoutLocked.Value());

  // Winners by round (-1 a draw: everyone falls in one step); P1 reaches five wins in round 7.
  const int winners[] = {0, -1, 1, 0, 0, 0, 0};
  // Counts finished upgrade phases. It also gives the expected offer id (phaseIndex + 1) and the
  // number of upgrades each seat should hold.
  int phaseIndex = 0;
  for (int round = 1; round <= 7; ++round) {
    const std::string when = "round " + std::to_string(round);
    // The intro ends at its published server time, not a frame later.
    const double introEnd = m.hub->IntroEndsAt();
    ASSERT_TRUE(m.RunUntilPhase(RoundState::Playing, 5.0)) << when;
    EXPECT_GE(m.HostTime(), introEnd) << when;
    EXPECT_LT(m.HostTime(), introEnd + Frame + 1e-6) << when;
    EXPECT_EQ(m.controller->CurrentRound(), round);
    m.net.RunFor(param.settle);
    for (std::size_t peer = 0; peer < m.peers.size(); ++peer) {
      const auto statuses = m.peers[peer].Statuses();
      // The search for FIGHT starts at this round's title, so a FIGHT left in the log by an
      // earlier round cannot satisfy the check.
      const int title = StatusAt(statuses, "ROUND " + std::to_string(round));
      EXPECT_GE(title, 0) << when << " on peer " << peer;
      EXPECT_GT(StatusAt(statuses, "FIGHT", title), title) << when << " on peer " << peer;
      EXPECT_EQ(m.peers[peer].label->Text(), "FIGHT") << when << " on peer " << peer;
    }
    ExpectPeersAgree(m, when + " playing");

    const int winner = winners[round - 1];
    // No step runs between these calls, so all the falls land in the same step. With winner -1 no
    // id is skipped, all four fall together and the round is a draw.
    for (int id = 0; id < 4; ++id) {
      if (id != winner) {
        EXPECT_TRUE(m.Eliminate(id)) << when << " P" << id + 1;
      }
    }
    // Both states are accepted because the round that brings the fifth win goes to MatchOver,
    // while the others go to RoundOver.
    ASSERT_TRUE(m.net.RunUntil([&] { return m.controller->State() == RoundState::RoundOver ||
                                            m.controller->State() == RoundState::MatchOver; }, 1.0))
        << when;
    EXPECT_EQ(m.hub->RoundWinner(), winner) << when;
    m.net.RunFor(param.settle);
    const std::string result = winner < 0 ? "ROUND DRAW" : "ROUND WINNER: P" + std::to_string(winner + 1);
    for (auto& peer : m.peers) EXPECT_GE(StatusAt(peer.Statuses(), result), 0) << when;
    // The deciding round has no pause or upgrade phase after it, so the rest of the loop body does
    // not apply.
    if (round == 7) break;
    ExpectPeersAgree(m, when + " over");

    // The pause runs on game time; then every seat gets an offer until 15 s of server time.
    const double overAt = m.HostTime();
    ASSERT_TRUE(m.RunUntilPhase(RoundState::UpgradeSelection, 3.0)) << when;
    EXPECT_NEAR(m.HostTime() - overAt, 2.0 - param.settle, 0.05) << when;
    const double deadline = m.hub->UpgradeDeadline();
    EXPECT_NEAR(deadline, m.HostTime() + 15.0, Frame) << when;
    m.net.RunFor(param.settle);
    for (std::size_t peer = 0; peer < m.peers.size(); ++peer) {
      const NetworkMatchHub* hub = m.HubOn(peer);
      EXPECT_EQ(hub->Phase(), RoundState::UpgradeSelection) << when;
      // Exact equality is intended: the hub carries the deadline as a point in server time, not as
      // time remaining, so link delay must not change the value.
      EXPECT_EQ(hub->UpgradeDeadline(), deadline) << when;
      // The masks hold one bit per seat, with P1 in bit 0. All four must choose and nobody has
      // yet.
      EXPECT_EQ(hub->UpgradeRequiredMask(), 0b1111) << when;
      EXPECT_EQ(hub->UpgradeChosenMask(), 0) << when;
    }
    // The host's seat and client 1 choose; clients 2 and 3 let the time run out.
    std::array<NetworkParticipant::Upgrade, 3> offer0{}, offer1{};
    std::int32_t offerId = 0, offerRound = 0;
    ASSERT_TRUE(OnPeer(m, 1, [&] { return m.Seat(1, 1)->TryGetCurrentUpgradeOffer(offer1, offerId, offerRound); }))
        << when << ": offer " << m.Seat(1, 1)->CurrentUpgradeOfferId() << " phase "
        << static_cast<int>(m.HubOn(1)->Phase()) << " host offer " << m.seats[1]->CurrentUpgradeOfferId();
    // Offer ids start at 1 and rise by one per phase, while the offer's round is the one just
    // played. They are equal here because every round so far was followed by one phase.
    EXPECT_EQ(offerId, phaseIndex + 1);
    EXPECT_EQ(offerRound, round);
    // The client takes option 1 and the host option 2, so a mix-up of seats or indexes would show
    // in the applied ids below.
    ASSERT_TRUE(OnPeer(m, 1, [&] { return m.Seat(1, 1)->ForwardUpgradeChoice(offerId, 1); }));
    ASSERT_TRUE(OnPeer(m, 0, [&] { return m.Seat(0, 0)->TryGetCurrentUpgradeOffer(offer0, offerId, offerRound); }));
    ASSERT_TRUE(OnPeer(m, 0, [&] { return m.Seat(0, 0)->ForwardUpgradeChoice(offerId, 2); }));
    m.net.RunFor(param.settle);
    for (std::size_t peer = 0; peer < m.peers.size(); ++peer) {
      // Bits 0 and 1 are the host's seat and client 1. Two seats are still open, so the phase has
      // to stay in UpgradeSelection.
      EXPECT_EQ(m.HubOn(peer)->UpgradeChosenMask(), 0b0011) << when << " on peer " << peer;
    }
    EXPECT_EQ(Applied(*m.seats[1]).back(), offer1[1]->UpgradeId()) << when;
    EXPECT_EQ(Applied(*m.seats[0]).back(), offer0[2]->UpgradeId()) << when;
    EXPECT_EQ(m.controller->State(), RoundState::UpgradeSelection) << when;

    // The 15 s deadline has been running through both settles, so a 16 s limit leaves room. The
    // checks after it rule out a phase that ends early or more than one step late.
    ASSERT_TRUE(m.RunUntilPhase(RoundState::Resetting, 16.0)) << when;
    EXPECT_GE(m.HostTime(), deadline) << when;
    EXPECT_LT(m.HostTime(), deadline + Frame + 1e-6) << when;
    // The mask is full although clients 2 and 3 sent nothing, because seats that run out of time
    // are given a pick at the deadline.
    EXPECT_EQ(m.controller->UpgradePhase().ChosenMask(), 0b1111) << when;
    ++phaseIndex;
    m.net.RunFor(param.settle);
    for (int id = 0; id < 4; ++id) {
      const NetworkParticipant& host = *m.seats[static_cast<std::size_t>(id)];
      // One upgrade per seat per phase, whether chosen or given: after the third phase, for
      // example, each list has three entries.
      ASSERT_EQ(Applied(host).size(), static_cast<std::size_t>(phaseIndex)) << when << " P" << id + 1;
      for (std::size_t peer = 1; peer < m.peers.size(); ++peer) {
        const NetworkParticipant* copy = m.Seat(peer, id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Applied(*copy), Applied(host)) << when << " P" << id + 1 << " on peer " << peer;
        for (int slot = 0; slot < SpellLoadout::SlotCount; ++slot) {
          // Matching ids show that the list arrived; matching levels show that each peer also
          // derives the same loadout from it.
          EXPECT_EQ(OnPeer(m, peer, [&] { return copy->GetSpellLevel(slot); }), host.GetSpellLevel(slot))
              << when << " P" << id + 1 << " slot " << slot << " on peer " << peer;
        }
      }
    }
  }

  EXPECT_EQ(m.controller->State(), RoundState::MatchOver);
  EXPECT_EQ(phaseIndex, 6);
  EXPECT_EQ(m.authority->GetScore(ParticipantId(0)), 5);
  ExpectPeersAgree(m, "match over");
  for (std::size_t peer = 0; peer < m.peers.size(); ++peer) {
    EXPECT_TRUE(m.peers[peer].Logged("[NetworkMatch] MATCH WINNER: P1")) << "peer " << peer;
    EXPECT_EQ(m.HubOn(peer)->MatchWinner(), 0);
  }

  // A client's rematch is dropped by the host; the host's own restarts round 1.
  const auto dropped = m.seats[1]->DroppedCalls();
  // True on the client means that the request went out, not that it was granted; the host's
  // refusal shows in the drop count after the settle.
  ASSERT_TRUE(OnPeer(m, 1, [&] { return m.Seat(1, 1)->RequestRematch(); }));
  m.net.RunFor(param.settle);
  EXPECT_EQ(m.seats[1]->DroppedCalls(), dropped + 1);
  EXPECT_EQ(m.controller->State(), RoundState::MatchOver);
  EXPECT_EQ(m.authority->GetScore(ParticipantId(0)), 5);

  ASSERT_TRUE(OnPeer(m, 0, [&] { return m.Seat(0, 0)->RequestRematch(); }));
  // No step runs after the host's request, so its own rematch has to take effect within the call.
  EXPECT_EQ(m.controller->State(), RoundState::Resetting);
  EXPECT_EQ(m.controller->CurrentRound(), 1);
  m.net.RunFor(param.settle);
  for (std::size_t peer = 0; peer < m.peers.size(); ++peer) {
    const NetworkMatchHub* hub = m.HubOn(peer);
    EXPECT_EQ(hub->CurrentRound(), 1) << peer;
    for (int id = 0; id < 4; ++id) {
      EXPECT_EQ(hub->GetScore(id), 0) << peer;
      const NetworkParticipant* copy = m.Seat(peer, id);
      // A rematch clears the upgrades on every copy, and with them the raised levels, so slot 1
      // reads level 1 again. The loadout stays locked because a new intro is already running.
      EXPECT_TRUE(Applied(*copy).empty()) << "P" << id + 1 << " on peer " << peer;
      EXPECT_TRUE(copy->loadoutLocked.Value()) << "P" << id + 1 << " on peer " << peer;
      EXPECT_EQ(OnPeer(m, peer, [&] { return copy->GetSpellLevel(1); }), 1);
    }
  }
  ASSERT_TRUE(m.RunUntilPhase(RoundState::Playing, 4.0));
}

// Runs the whole match once per link. The last argument turns the case name into the test's
// suffix, so names must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Links, WholeMatch,
                         ::testing::Values(LinkCase{"Clean", {}, 0.3},
                                           LinkCase{"Lossy", {.delaySeconds = 0.1, .jitterSeconds = 0.03, .loss = 0.05}, 1.2}),
                         [](const auto& info) { return std::string(info.param.name); });


// Starts a match of the spawned seats and runs it to the first Playing frame.
void StartAndPlay(RoundMatch& m) {
  ASSERT_TRUE(OnPeer(m, 0, [&] { return m.controller->ServerTryStartMatch(); }));
  ASSERT_TRUE(m.RunUntilPhase(RoundState::Playing, 5.0));
}

// Plays rounds that `winner` wins until the match is over (short pauses and upgrade phases).
void PlayToMatchOver(RoundMatch& m, int winner) {
  m.controller->resetDelaySeconds = 0.1f;
  m.controller->upgradeSelectionTimeoutSeconds = 0.0f;  // counts as 0.1 s
  StartAndPlay(m);
  // Five rounds because five wins end a match and `winner` takes each one. On the first pass the
  // match is already in Playing.
  for (int round = 1; round <= 5; ++round) {
    ASSERT_TRUE(m.RunUntilPhase(RoundState::Playing, 5.0));
    for (int id = 0; id < 4; ++id) {
      // Seats without a spawned participant are null, as seat 3 is in a match of three, so they
      // are skipped.
      if (id != winner && m.seats[static_cast<std::size_t>(id)]) m.Eliminate(id);
    }
    ASSERT_TRUE(m.net.RunUntil([&] { return m.controller->State() == RoundState::RoundOver ||
                                            m.controller->State() == RoundState::MatchOver; }, 1.0));
  }
  ASSERT_EQ(m.controller->State(), RoundState::MatchOver);
  m.net.RunFor(0.3);
}

const std::string NotEnough = NetworkRoundController::NotEnoughPlayersText;

TEST(RoundLeaving, OneLeftInThePauseReturnsToWaitingWithTheTextAndNoUpgradePhaseFollows) {
  RoundMatch m(1, GameMode::SuddenSkorrun);
  m.SpawnHuman(0);
  m.SpawnHuman(1);
  StartAndPlay(m);
  ASSERT_TRUE(m.Eliminate(1));
  ASSERT_TRUE(m.RunUntilPhase(RoundState::RoundOver, 1.0));
  // Leaves well inside the 2 s pause, so the player goes while the change to the upgrade phase is
  // still pending.
  m.net.RunFor(0.5);
  m.Leave(1);
  EXPECT_EQ(m.controller->State(), RoundState::Waiting);
  // Longer than what is left of the pause: if leaving did not cancel it, an upgrade phase would
  // have begun by now.
  m.net.RunFor(3.0);
  EXPECT_EQ(m.controller->State(), RoundState::Waiting);
  for (std::size_t peer = 0; peer < m.peers.size(); ++peer) {
    const auto statuses = m.peers[peer].Statuses();
    const int text = StatusAt(statuses, NotEnough);
    ASSERT_GE(text, 0) << peer;
    // The count must be the very next status after the not-enough text, so that no other text
    // comes between them.
    EXPECT_EQ(StatusAt(statuses, "CONNECTED PLAYERS: 1 / 4", text), text + 1) << peer;
    EXPECT_EQ(StatusAt(statuses, NetworkRoundController::ChooseUpgradeText), -1) << peer;
    EXPECT_EQ(m.HubOn(peer)->Phase(), RoundState::Waiting) << peer;
    EXPECT_EQ(m.HubOn(peer)->MatchRosterMask(), 0) << peer;
  }
  EXPECT_FALSE(m.seats[0]->IsActiveInRound());
}

TEST(RoundLeaving, LeavingTheUpgradePhaseRepublishesTheMasksAndTheRestPlayOn) {
  RoundMatch m(3, GameMode::SuddenSkorrun);
  for (std::size_t peer = 0; peer < 4; ++peer) m.SpawnHuman(peer);
  StartAndPlay(m);
  for (int id = 1; id < 4; ++id) m.Eliminate(id);
  ASSERT_TRUE(m.RunUntilPhase(RoundState::UpgradeSelection, 3.0));
  std::array<NetworkParticipant::Upgrade, 3> offer{};
  std::int32_t offerId = 0, round = 0;
  m.net.RunFor(0.3);
  ASSERT_TRUE(OnPeer(m, 1, [&] { return m.Seat(1, 1)->TryGetCurrentUpgradeOffer(offer, offerId, round); }));
  ASSERT_TRUE(OnPeer(m, 1, [&] { return m.Seat(1, 1)->ForwardUpgradeChoice(offerId, 0); }));
  m.net.RunFor(0.3);
  EXPECT_EQ(m.HubOn(3)->UpgradeChosenMask(), 0b0010);
  const double deadline = m.hub->UpgradeDeadline();

  m.Leave(1);
  m.net.RunFor(0.3);
  for (std::size_t peer : {0u, 2u, 3u}) {
    // Leaving clears bit 1 from all the masks: required goes from 1111 to 1101, and chosen from
    // 0010 to 0 although that seat had already picked. The deadline is not extended for those who
    // stay.
    EXPECT_EQ(m.HubOn(peer)->UpgradeRequiredMask(), 0b1101) << peer;
    EXPECT_EQ(m.HubOn(peer)->UpgradeChosenMask(), 0) << peer;
    EXPECT_EQ(m.HubOn(peer)->UpgradeDeadline(), deadline) << peer;
    EXPECT_EQ(m.HubOn(peer)->MatchRosterMask(), 0b1101) << peer;
  }
  m.Leave(2);
  m.net.RunFor(0.3);
  EXPECT_EQ(m.HubOn(3)->UpgradeRequiredMask(), 0b1001);
  EXPECT_EQ(m.controller->State(), RoundState::UpgradeSelection);

  // The two left choose: the next round begins on the following frame, without the deadline.
  for (std::size_t peer : {0u, 3u}) {
    const int id = static_cast<int>(peer);
    ASSERT_TRUE(OnPeer(m, peer, [&] { return m.Seat(peer, id)->TryGetCurrentUpgradeOffer(offer, offerId, round); }));
    ASSERT_TRUE(OnPeer(m, peer, [&] { return m.Seat(peer, id)->ForwardUpgradeChoice(offerId, 1); }));
  }
  ASSERT_TRUE(m.RunUntilPhase(RoundState::Resetting, 1.0));
  // The timeout is 15 s and only a second or so has passed, so more than ten seconds must be left.
  // This shows that the last choice ended the phase and not the clock.
  EXPECT_LT(m.HostTime(), deadline - 10.0);
  EXPECT_EQ(m.controller->CurrentRound(), 2);
  m.net.RunFor(0.3);
  EXPECT_EQ(m.HubOn(3)->CurrentRound(), 2);
  EXPECT_TRUE(m.Seat(3, 3)->IsActiveInRound());
  ASSERT_TRUE(m.RunUntilPhase(RoundState::Playing, 4.0));
  // Seats 1 and 2 are gone, so one elimination leaves P1 alone. This shows that those who left no
  // longer count as standing.
  ASSERT_TRUE(m.Eliminate(3));
  ASSERT_TRUE(m.RunUntilPhase(RoundState::RoundOver, 1.0));
  EXPECT_EQ(m.hub->RoundWinner(), 0);
}

TEST(RoundLeaving, LeavingInTheIntroRebroadcastsTheWaitingTextAndFightFollows) {
  RoundMatch m(2, GameMode::SuddenSkorrun);
  for (std::size_t peer = 0; peer < 3; ++peer) m.SpawnHuman(peer);
  ASSERT_TRUE(OnPeer(m, 0, [&] { return m.controller->ServerTryStartMatch(); }));
  // One second is still inside the intro, so the player leaves before FIGHT. Two seats remain,
  // which is enough for the intro to carry on.
  m.net.RunFor(1.0);
  m.Leave(2);
  EXPECT_EQ(m.controller->State(), RoundState::Resetting);
  EXPECT_EQ(m.peers[0].Statuses().back(), "CONNECTED PLAYERS: 2 / 4");
  ASSERT_TRUE(m.RunUntilPhase(RoundState::Playing, 3.0));
  m.net.RunFor(0.3);
  for (std::size_t peer : {0u, 1u}) {
    const auto statuses = m.peers[peer].Statuses();
    EXPECT_GT(StatusAt(statuses, "FIGHT"), StatusAt(statuses, "CONNECTED PLAYERS: 2 / 4")) << peer;
  }
}

TEST(RoundLeaving, LeavingWhilePlayingResolvesTheRoundForTheOneStillStanding) {
  RoundMatch m(2, GameMode::SuddenSkorrun);
  for (std::size_t peer = 0; peer < 3; ++peer) m.SpawnHuman(peer);
  StartAndPlay(m);
  ASSERT_TRUE(m.Eliminate(1));
  // With P2 down, P1 and P3 still stand, so this step must not end the round. That pins the later
  // result on the player leaving.
  m.net.Step();
  EXPECT_EQ(m.controller->State(), RoundState::Playing);
  m.Leave(2);
  ASSERT_TRUE(m.RunUntilPhase(RoundState::RoundOver, 0.2));
  EXPECT_EQ(m.hub->RoundWinner(), 0);
  EXPECT_EQ(m.authority->GetScore(ParticipantId(0)), 1);
}

TEST(RoundLeaving, TwoEliminationsInOneStepResolveOnceAsADraw) {
  RoundMatch m(1, GameMode::SuddenSkorrun);
  m.SpawnHuman(0);
  m.SpawnHuman(1);
  StartAndPlay(m);
  // Both fall before the next step. If the round were resolved after the first fall, P2 would win
  // it; resolving once per step gives a draw and no points.
  ASSERT_TRUE(m.Eliminate(0));
  ASSERT_TRUE(m.Eliminate(1));
  ASSERT_TRUE(m.RunUntilPhase(RoundState::RoundOver, 0.2));
  m.net.RunFor(0.3);
  EXPECT_EQ(m.hub->RoundWinner(), -1);
  const auto statuses = m.peers[1].Statuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "ROUND DRAW"), 1);
  EXPECT_EQ(m.authority->GetScore(ParticipantId(0)) + m.authority->GetScore(ParticipantId(1)), 0);
}

TEST(RoundCalls, WrongSenderUpgradeChoicesAreDroppedWithNothingChanged) {
  RoundMatch m(3, GameMode::SuddenSkorrun);
  for (std::size_t peer = 0; peer < 4; ++peer) m.SpawnHuman(peer);
  StartAndPlay(m);
  for (int id = 1; id < 4; ++id) m.Eliminate(id);
  ASSERT_TRUE(m.RunUntilPhase(RoundState::UpgradeSelection, 3.0));
  m.net.RunFor(0.3);
  const std::int32_t offerId = m.Seat(1, 1)->CurrentUpgradeOfferId();
  ASSERT_GT(offerId, 0);
  // Five bad calls follow, but the count rises by three. The two from peer 2 are refused by the
  // network layer before the seat sees them, so they are not counted.
  const auto dropped = m.seats[1]->DroppedCalls();
  // The layer refuses a call on an object the sender does not own.
  OnPeer(m, 2, [&] { return m.Seat(2, 1)->SubmitUpgradeChoiceServerRpc.Invoke(1, offerId, 0, 9u); });
  OnPeer(m, 2, [&] { return m.Seat(2, 1)->SubmitUpgradeChoiceServerRpc.Invoke(2, offerId, 0, 9u); });
  // The owner claiming another seat, and an owner the registry now binds elsewhere.
  OnPeer(m, 1, [&] { return m.Seat(1, 1)->SubmitUpgradeChoiceServerRpc.Invoke(2, offerId, 0, 9u); });
  // Lets the first calls arrive while the original bindings still hold; rebinding sooner would
  // change the reason they are refused.
  m.net.RunFor(0.3);
  ParticipantId unbound;
  ASSERT_TRUE(m.registry->TryUnbindClient(m.ClientOf(1), unbound));
  // Client 2 is unbound as well, which frees seat 2 for client 1 to be bound to.
  ASSERT_TRUE(m.registry->TryUnbindClient(m.ClientOf(2), unbound));
  ASSERT_TRUE(m.registry->TryBind(m.ClientOf(1), ParticipantId(2)));
  // Client 1 owns seat 1's object but is now bound to seat 2. Claiming seat 1 disagrees with the
  // registry, and claiming seat 2 disagrees with the object, so both calls are dropped.
  OnPeer(m, 1, [&] { return m.Seat(1, 1)->SubmitUpgradeChoiceServerRpc.Invoke(1, offerId, 0, 9u); });
  OnPeer(m, 1, [&] { return m.Seat(1, 1)->SubmitUpgradeChoiceServerRpc.Invoke(2, offerId, 0, 9u); });
  m.net.RunFor(0.3);

  EXPECT_EQ(m.seats[1]->DroppedCalls(), dropped + 3);
  // All four choices are still open: none of the dropped calls used up a seat's turn, which is why
  // the same offer id works further down.
  EXPECT_EQ(m.controller->UpgradePhase().PendingCount(), 4);
  EXPECT_EQ(m.HubOn(1)->UpgradeChosenMask(), 0);
  for (int id = 0; id < 4; ++id) EXPECT_TRUE(Applied(*m.seats[static_cast<std::size_t>(id)]).empty()) << id;
  EXPECT_FALSE(m.Seat(1, 1)->HasChosenUpgrade());
  EXPECT_FALSE(m.Seat(2, 2)->HasChosenUpgrade());

  // Bound again, the same owner's choice goes through.
  ASSERT_TRUE(m.registry->TryUnbindClient(m.ClientOf(1), unbound));
  ASSERT_TRUE(m.registry->TryBind(m.ClientOf(1), ParticipantId(1)));
  ASSERT_TRUE(m.registry->TryBind(m.ClientOf(2), ParticipantId(2)));
  OnPeer(m, 1, [&] { return m.Seat(1, 1)->SubmitUpgradeChoiceServerRpc.Invoke(1, offerId, 0, 9u); });
  m.net.RunFor(0.3);
  EXPECT_EQ(m.HubOn(1)->UpgradeChosenMask(), 0b0010);
  EXPECT_EQ(Applied(*m.seats[1]).size(), 1u);
}

TEST(RoundCalls, WrongSenderRematchesAreDroppedAndARematchWithOneLeftReturnsToWaiting) {
  RoundMatch m(2, GameMode::SuddenSkorrun);
  for (std::size_t peer = 0; peer < 3; ++peer) m.SpawnHuman(peer);
  PlayToMatchOver(m, 0);
  const auto droppedHost = m.seats[0]->DroppedCalls();
  const auto droppedOwn = m.seats[1]->DroppedCalls();
  // The layer refuses the call on the host's seat; the host drops a client's own.
  OnPeer(m, 1, [&] { return m.Seat(1, 0)->RequestRematchServerRpc.Invoke(); });
  OnPeer(m, 1, [&] { return m.Seat(1, 1)->RequestRematch(); });
  m.net.RunFor(0.3);
  EXPECT_EQ(m.seats[1]->DroppedCalls(), droppedOwn + 1);
  EXPECT_EQ(m.controller->State(), RoundState::MatchOver);
  // The host's own client, no longer bound to its seat.
  ParticipantId unbound;
  ASSERT_TRUE(m.registry->TryUnbindClient(m.ClientOf(0), unbound));
  // Returns true although the host drops it: the result tells that the call was made, not what
  // came of it. The drop is counted without a step because the host's own call runs in place.
  EXPECT_TRUE(OnPeer(m, 0, [&] { return m.Seat(0, 0)->RequestRematch(); }));
  EXPECT_EQ(m.seats[0]->DroppedCalls(), droppedHost + 1);
  EXPECT_EQ(m.controller->State(), RoundState::MatchOver);
  EXPECT_EQ(m.authority->GetScore(ParticipantId(0)), 5);
  ASSERT_TRUE(m.registry->TryBind(m.ClientOf(0), ParticipantId(0)));

  // Leaving after the match changes nothing; a rematch with one left falls back to waiting.
  m.Leave(1);
  m.Leave(2);
  EXPECT_EQ(m.controller->State(), RoundState::MatchOver);
  // The return value is false, yet the call does change state: with one seat left it moves from
  // MatchOver to Waiting and announces the reason, then the count.
  EXPECT_FALSE(OnPeer(m, 0, [&] { return m.controller->ServerTryRestartMatch(); }));
  EXPECT_EQ(m.controller->State(), RoundState::Waiting);
  const auto statuses = m.peers[0].Statuses();
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[statuses.size() - 2], NotEnough);
  EXPECT_EQ(statuses.back(), "CONNECTED PLAYERS: 1 / 4");
}

TEST(RoundStart, StartsNeedTwoToFourRegisteredAndOnlyTheServerActs) {
  RoundMatch m(1, GameMode::SuddenSkorrun);
  m.SpawnHuman(0);
  EXPECT_FALSE(OnPeer(m, 0, [&] { return m.controller->ServerTryStartMatch(); }));
  EXPECT_EQ(m.peers[0].Statuses().back(), "CONNECTED PLAYERS: 1 / 4");
  m.SpawnHuman(1);
  // A client's controller never runs the flow and never simulates.
  auto* clientController = OnPeer(m, 1, [&] {
    return m.peers[1].peer->M().GetScene().FindFirst<NetworkRoundController>();
  });
  EXPECT_FALSE(OnPeer(m, 1, [&] { return clientController->ServerTryStartMatch(); }));
  EXPECT_FALSE(OnPeer(m, 1, [&] { return clientController->HasSimulationAuthority(); }));
  EXPECT_TRUE(OnPeer(m, 0, [&] { return m.controller->HasSimulationAuthority(); }));
  EXPECT_EQ(OnPeer(m, 1, [&] { return clientController->ServerSubmitUpgradeChoice(ParticipantId(1), {}).RejectionReason; }),
            GameplayRejectionReason::InvalidPhase);
  // The same call that failed with one seat now succeeds with two, which shows that the client's
  // attempts above left the host still able to start.
  EXPECT_TRUE(OnPeer(m, 0, [&] { return m.controller->ServerTryStartMatch(); }));
  EXPECT_EQ(m.controller->ConnectedParticipantCount(), 2);
}

TEST(RoundUpgrades, BotsPickAtOnceTheDeadlinePicksForTheRestAndLaterChoicesAreOutOfPhase) {
  RoundMatch m(1, GameMode::SuddenSkorrun);
  m.SpawnHuman(0);
  m.SpawnBot(1);
  StartAndPlay(m);
  ASSERT_TRUE(m.Eliminate(1));
  ASSERT_TRUE(m.RunUntilPhase(RoundState::UpgradeSelection, 3.0));
  // The bot picked at once and shows as chosen from the start.
  EXPECT_EQ(m.hub->UpgradeChosenMask(), 0b10);
  EXPECT_EQ(Applied(*m.seats[1]).size(), 1u);
  // Both values are copied now because the phase will be over when they are used: the id for a
  // late choice, the deadline for the time check.
  const std::int32_t offerId = m.controller->UpgradePhase().OfferId();
  const double deadline = m.controller->UpgradePhase().Deadline();
  // Nobody chose: at the deadline the human gets a random pick and the next round begins.
  ASSERT_TRUE(m.RunUntilPhase(RoundState::Resetting, 16.0));
  EXPECT_GE(m.HostTime(), deadline);
  EXPECT_EQ(Applied(*m.seats[0]).size(), 1u);
  const auto after = OnPeer(m, 0, [&] {
    // Id and seat were valid a moment ago, so the phase is the reason for the refusal. The human
    // keeps the single upgrade given at the deadline.
    return m.controller->ServerSubmitUpgradeChoice(ParticipantId(0), UpgradeChoiceCommand(ParticipantId(0), offerId, 0, 6));
  });
  EXPECT_EQ(after.RejectionReason, GameplayRejectionReason::InvalidPhase);
  EXPECT_EQ(Applied(*m.seats[0]).size(), 1u);
  EXPECT_EQ(m.controller->CurrentRound(), 2);
  EXPECT_EQ(m.controller->NextUpgradeOfferId(), offerId + 1);
}

TEST(RoundUpgrades, AZeroTimeOutLastsATenthOfASecondAndOfferIdsCountOnPerPhase) {
  RoundMatch m(1, GameMode::SuddenSkorrun);
  m.SpawnHuman(0);
  m.SpawnHuman(1);
  m.controller->upgradeSelectionTimeoutSeconds = 0.0f;
  m.controller->resetDelaySeconds = 0.0f;
  StartAndPlay(m);
  for (std::int32_t phase = 1; phase <= 2; ++phase) {
    ASSERT_TRUE(m.Eliminate(1));
    ASSERT_TRUE(m.RunUntilPhase(RoundState::UpgradeSelection, 1.0));
    // Measured on the step that opened the phase, before time moves on, so the 0.1 s minimum can
    // be checked almost exactly.
    EXPECT_NEAR(m.controller->UpgradePhase().Deadline() - m.HostTime(), 0.1, 1e-9);
    EXPECT_EQ(m.controller->UpgradePhase().OfferId(), phase);
    EXPECT_EQ(m.seats[1]->CurrentUpgradeOfferId(), phase);
    ASSERT_TRUE(m.RunUntilPhase(RoundState::Resetting, 0.2));
    EXPECT_EQ(m.controller->CurrentRound(), phase + 1);
    ASSERT_TRUE(m.RunUntilPhase(RoundState::Playing, 4.0));
  }
  // A session reset starts the ids again.
  OnPeer(m, 0, [&] {
    m.controller->ServerResetSession();
    return 0;
  });
  EXPECT_EQ(m.controller->State(), RoundState::Waiting);
  // Two phases had moved the next id to 3; the reset puts it back to 1, along with the round
  // number, and empties the participant count.
  EXPECT_EQ(m.controller->NextUpgradeOfferId(), 1);
  EXPECT_EQ(m.controller->CurrentRound(), 1);
  EXPECT_EQ(m.controller->ConnectedParticipantCount(), 0);
  EXPECT_EQ(m.hub->CurrentRound(), 1);
}

TEST(RoundUpgrades, WithThreeBotsAndOneHumanTheBotsShowAsChosenFromTheStart) {
  RoundMatch m(1, GameMode::SuddenSkorrun);
  m.SpawnHuman(0);
  for (int id = 1; id < 4; ++id) ASSERT_NE(m.SpawnBot(id), nullptr);
  StartAndPlay(m);
  for (int id = 1; id < 4; ++id) m.Eliminate(id);
  ASSERT_TRUE(m.RunUntilPhase(RoundState::UpgradeSelection, 3.0));
  EXPECT_EQ(m.hub->UpgradeRequiredMask(), 0b1111);
  // Bits 1 to 3 are the bots. Only the human's bit 0 is open, so one choice will complete the
  // mask.
  EXPECT_EQ(m.hub->UpgradeChosenMask(), 0b1110);
  m.net.RunFor(0.3);
  EXPECT_EQ(m.HubOn(1)->UpgradeChosenMask(), 0b1110);
  for (int id = 1; id < 4; ++id) EXPECT_EQ(Applied(*m.Seat(1, id)).size(), 1u) << id;
  // The human's own choice on the host runs at once and ends the phase on the next frame.
  std::array<NetworkParticipant::Upgrade, 3> offer{};
  std::int32_t offerId = 0, round = 0;
  ASSERT_TRUE(OnPeer(m, 0, [&] { return m.Seat(0, 0)->TryGetCurrentUpgradeOffer(offer, offerId, round); }));
  ASSERT_TRUE(OnPeer(m, 0, [&] { return m.Seat(0, 0)->ForwardUpgradeChoice(offerId, 0); }));
  // The mask fills inside the call, but the change of phase waits for the controller's next
  // update, hence the single step before the state is checked.
  EXPECT_EQ(m.hub->UpgradeChosenMask(), 0b1111);
  m.net.Step();
  EXPECT_EQ(m.controller->State(), RoundState::Resetting);
  EXPECT_EQ(m.controller->CurrentRound(), 2);
}

TEST(RoundUpgrades, APoolThatCannotOfferThreeEndsTheMatchSetUpWithTheConfigurationError) {
  RoundMatch m(1, GameMode::SuddenSkorrun);
  m.SpawnHuman(0);
  m.SpawnHuman(1);
  StartAndPlay(m);
  // Shrunk while the first round is being played, so the match starts normally and the failure
  // appears when the first offers are built: three options cannot come from two entries.
  m.controller->upgradePool.resize(2);
  ASSERT_TRUE(m.Eliminate(1));
  ASSERT_TRUE(m.RunUntilPhase(RoundState::RoundOver, 1.0));
  ASSERT_TRUE(m.RunUntilPhase(RoundState::Waiting, 3.0));
  EXPECT_TRUE(m.peers[0].Logged(NetworkRoundController::UpgradeGenerationError));
  m.net.RunFor(0.3);
  const auto statuses = m.peers[1].Statuses();
  ASSERT_GE(statuses.size(), 2u);
  // The error text comes just before the count, which still shows two players: the match is given
  // up but nobody is disconnected.
  EXPECT_EQ(statuses[statuses.size() - 2], NetworkRoundController::UpgradeConfigurationErrorText);
  EXPECT_EQ(statuses.back(), "CONNECTED PLAYERS: 2 / 4");
  EXPECT_EQ(m.HubOn(1)->UpgradeRequiredMask(), 0);
  EXPECT_FALSE(m.Seat(1, 1)->IsActiveInRound());
}

TEST(RoundLeaving, LeavingWhileWaitingRebroadcastsTheCount) {
  RoundMatch m(2, GameMode::SuddenSkorrun);
  for (std::size_t peer = 0; peer < 3; ++peer) m.SpawnHuman(peer);
  EXPECT_EQ(m.peers[0].Statuses().back(), "CONNECTED PLAYERS: 3 / 4");
  m.Leave(2);
  // Read without a step because the host logs its own broadcast at once; the client's hub is
  // checked after the network has run.
  EXPECT_EQ(m.peers[0].Statuses().back(), "CONNECTED PLAYERS: 2 / 4");
  m.net.RunFor(0.3);
  EXPECT_EQ(m.HubOn(1)->ConnectedCount(), 2);
  // Seats 0 and 1 are still taken, and bit 2 was cleared when the third player left.
  EXPECT_EQ(m.HubOn(1)->OccupiedMask(), 0b011);
  EXPECT_EQ(m.controller->State(), RoundState::Waiting);
}

}  // namespace
}  // namespace game::test
