// The bot in a live match: when it acts, what it casts, how it stops, and its tuning guards.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "tests/gameplay/match/MatchTestScene.h"
#include "game/spells/SpellCatalog.h"

namespace game::matchtest {
namespace {

// The helpers dereference what Find returns, so they fit only participants that carry the
// component, as those built with bots = true do.
ParticipantCommandSource& Source(PlayerElimination* p) { return *p->Find<ParticipantCommandSource>(); }
SimpleArenaBot& Bot(PlayerElimination* p) { return *p->Find<SimpleArenaBot>(); }

TEST(SimpleArenaBot, ActsOnlyWhileTheRoundIsPlaying) {
  MatchScene m({.participants = 2, .human = -1, .bots = true});
  m.Step();
  EXPECT_EQ(Bot(m.participants[0]).roundManager.Get(), m.round);  // taken from its elimination handle
  EXPECT_FALSE(Bot(m.participants[0]).MayAct());
  const auto movesDuringIntro = Source(m.participants[0]).MoveSequence();
  m.RunSeconds(2.0);
  EXPECT_LE(Source(m.participants[0]).MoveSequence(), movesDuringIntro + 1);  // at most its one stop
  EXPECT_EQ(Source(m.participants[0]).CastSequence(), 0u);

  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // Three seconds hold about 15 decisions, of which 12 are required to leave some slack. They also
  // exceed the longest primary interval of 2.5 s, so at least one cast is due.
  m.RunSeconds(3.0);
  EXPECT_TRUE(Bot(m.participants[0]).MayAct());
  EXPECT_EQ(Bot(m.participants[0]).CurrentTarget(), m.participants[1]);
  // Five decisions a second, each one move; the primary every 1.4 to 2.5 seconds.
  EXPECT_GE(Source(m.participants[0]).MoveSequence(), movesDuringIntro + 12);
  EXPECT_GE(Source(m.participants[0]).CastSequence(), 1u);
}

TEST(SimpleArenaBot, APausedMatchMakesNoDecisionsAndNoCasts) {
  MatchScene m({.participants = 2, .human = -1, .bots = true});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  m.RunSeconds(1.0);
  m.Pause(true);
  // One step passes under the pause before the counters are read, so a command from the moment of
  // pausing is not counted. The five seconds that follow would otherwise hold about 25 decisions.
  m.Step();
  std::vector<std::uint32_t> moves, casts;
  for (auto* p : m.participants) {
    moves.push_back(Source(p).MoveSequence());
    casts.push_back(Source(p).CastSequence());
  }
  m.RunSeconds(5.0);
  for (std::size_t i = 0; i < m.participants.size(); ++i) {
    EXPECT_EQ(Source(m.participants[i]).MoveSequence(), moves[i]);
    EXPECT_EQ(Source(m.participants[i]).CastSequence(), casts[i]);
  }
  m.Pause(false);
  m.RunSeconds(1.0);
  EXPECT_GT(Source(m.participants[0]).MoveSequence(), moves[0]);
}

TEST(SimpleArenaBot, WhenTheRoundEndsItStopsOnceAndStaysSilent) {
  MatchScene m({.participants = 3, .human = -1, .bots = true});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  m.RunSeconds(1.0);
  auto* survivor = m.participants[0];
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  ASSERT_TRUE(m.Eliminate(2).Accepted);
  // Read before the step that ends the round, so the one stop command falls inside the measured
  // span and gives moves + 1. Later repeats would show up during the 1.5 s.
  const auto moves = Source(survivor).MoveSequence();
  const auto casts = Source(survivor).CastSequence();
  m.Step();
  ASSERT_EQ(m.round->State(), RoundState::RoundOver);
  m.RunSeconds(1.5);
  EXPECT_EQ(Source(survivor).MoveSequence(), moves + 1);
  EXPECT_EQ(Source(survivor).CastSequence(), casts);
  EXPECT_TRUE(Bot(survivor).CommandsStopped());
  EXPECT_EQ(Bot(survivor).CurrentTarget(), nullptr);
  auto* movement = survivor->Find<PlayerMovement>();
  EXPECT_EQ(movement->MoveInput(), engine::Vec2(0.0f));
  EXPECT_FALSE(movement->IsAiming());
}

// With Repulse, Blink and the shield a bot only ever casts the shield, and its primary.
TEST(SimpleArenaBot, CastsOnlyTheSecondariesItKnowsHowToUse) {
  MatchScene m({.participants = 2, .human = -1, .bots = true});
  const PlayerLoadout choice(SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield);
  // Chosen and locked before the driver starts, which then leaves them.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(m.Loadout(i).TryAssign(choice, SpellCatalog::Load().get(), GameMode::OrvelleSurvival));
    m.Loadout(i).LockSelection();
  }
  // Reading a slot that was never cast inserts a 0, so the checks for slots 1 and 2 need no lookup
  // first.
  std::map<int, int> slots;
  m.authority->SpellCastResolved().Subscribe([&](const SpellCastResult& r) { ++slots[r.SpellSlot]; });
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  ASSERT_EQ(m.Loadout(0).Choices(), choice);
  // Keep them within shield distance of each other.
  m.participants[0]->GetTransform().SetPosition({-2.5f, 1.5f, 0});
  m.participants[1]->GetTransform().SetPosition({2.5f, 1.5f, 0});
  m.RunSeconds(12.0);
  EXPECT_GT(slots[0], 0);
  EXPECT_GT(slots[3], 0);
  EXPECT_EQ(slots[1], 0);
  EXPECT_EQ(slots[2], 0);
}

TEST(SimpleArenaBot, SteersAwayFromTheFixedPlatformsEdge) {
  MatchScene m({.participants = 2, .human = -1, .bots = true});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  auto& bot = Bot(m.participants[0]);
  m.participants[0]->GetTransform().SetPosition({8.5f, 1.5f, 0});
  // Target at 2 units: the bot backs straight away (+z) and the edge pushes it in (-2 along x).
  const engine::Vec3 steer = bot.Steer({8.5f, 1.5f, -2.0f});
  EXPECT_FLOAT_EQ(bot.SafeExtentInUse(), 9.0f);
  // x = 8.5 is 1 into the 1.5 wide band, so the push is 2 inward, and fleeing adds 1 along z. The
  // sum (-2, 0, 1) is 2.236 long and is cut to about (-0.894, 0, 0.447).
  const engine::Vec3 expected = engine::SafeNormalize(engine::Vec3(-2.0f, 0.0f, 1.0f));
  EXPECT_NEAR(steer.x, expected.x, 1e-4f);
  EXPECT_NEAR(steer.z, expected.z, 1e-4f);
  // At the centre there is no push and the walking direction is all there is.
  m.participants[0]->GetTransform().SetPosition({0, 1.5f, 0});
  EXPECT_EQ(bot.CurrentEdgePush(), engine::Vec3(0.0f));
}

// The limits are repaired in a chain: too close, 6, lifts the preferred minimum from 4 to 6, and
// only then does that lift the maximum from 2 to 6. Taken the other way round, the maximum would
// stop at 4. The danger band is cut to the safe extent, from 4 to 1.
TEST(SimpleArenaBot, WaysToBeTunedBadlyAreStraightenedOut) {
  MatchScene m({.participants = 1, .human = -1, .bots = true});
  auto& bot = Bot(m.participants[0]);
  bot.minimumCastInterval = 3.0f;
  bot.maximumCastInterval = 1.0f;
  bot.tooCloseDistance = 6.0f;
  bot.preferredDistanceMinimum = 4.0f;
  bot.preferredDistanceMaximum = 2.0f;
  bot.minimumStrafeDuration = -1.0f;
  bot.safeArenaExtent = 1.0f;
  bot.edgeDangerDistance = 4.0f;
  // NaN compares false with everything, so a plain range check can let it through; it is replaced
  // by 0.2 s, five decisions a second.
  bot.decisionInterval = std::numeric_limits<float>::quiet_NaN();
  bot.Sanitize();
  EXPECT_EQ(bot.maximumCastInterval, 3.0f);
  EXPECT_EQ(bot.preferredDistanceMinimum, 6.0f);
  EXPECT_EQ(bot.preferredDistanceMaximum, 6.0f);
  EXPECT_GE(bot.minimumStrafeDuration, 0.0f);
  EXPECT_LE(bot.minimumStrafeDuration, bot.maximumStrafeDuration);
  EXPECT_EQ(bot.edgeDangerDistance, 1.0f);
  EXPECT_EQ(bot.decisionInterval, 0.2f);
}

TEST(SimpleArenaBot, WithoutARoundDriverItNeverActs) {
  MatchScene m({.participants = 2, .human = -1, .bots = true});
  m.Step();
  auto& bot = Bot(m.participants[0]);
  // Cleared after the first step, in which the bot takes the round driver from its elimination
  // handle. The bot must not fetch it again, so it stays idle although the round is playing. The 3
  // s exceed the longest cast interval, so an active bot would have cast by then.
  bot.Configure(engine::Ref<RoundManager>());
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  const auto casts = Source(m.participants[0]).CastSequence();
  m.RunSeconds(3.0);
  EXPECT_FALSE(bot.MayAct());
  EXPECT_EQ(Source(m.participants[0]).CastSequence(), casts);
}

}  // namespace
}  // namespace game::matchtest
