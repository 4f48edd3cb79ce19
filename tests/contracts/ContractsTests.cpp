/*
 * Checks the plain rules and records that gameplay code shares: participant ids, command and
 * result records, mode rules, the pending mode, match scoring and planar directions. These are
 * largely value checks that run no frames; a world is built only for the identity component and
 * for the mode choice, which is stored per world. The match tests follow the order the state
 * expects: Configure, eliminate, resolve, then begin the next round. Once a round is resolved it
 * takes no further eliminations or results until the next one begins.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/GameRules.h"
#include "game/contracts/GameplayRecords.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/contracts/MatchState.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/contracts/PlanarDirection.h"

namespace game {
namespace {

ParticipantId P(int v) { return ParticipantId(v); }

TEST(ParticipantIdTests, TextFormAndValidity) {
  EXPECT_EQ(ParticipantId::Invalid().ToString(), "Invalid");
  EXPECT_EQ(P(-7).ToString(), "Invalid");
  EXPECT_FALSE(P(-7).IsValid());
  EXPECT_EQ(P(3).ToString(), "3");
  EXPECT_TRUE(ParticipantId().IsValid());  // default is 0, a valid id
}

TEST(ParticipantIdTests, IdentityStoresNegativeAsZero) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  auto& identity = world.GetScene().CreateEntity("p").Add<ParticipantIdentity>();
  identity.Configure(P(-2));
  // The stored id is participant 0, itself a valid id, so a negative input cannot be recognised
  // afterwards.
  EXPECT_EQ(identity.Id(), P(0));
  identity.Configure(P(3));
  EXPECT_EQ(identity.Id(), P(3));
}

TEST(RecordTests, TrajectoryCopyAndUpgradeCommandForms) {
  ProjectileSpawnResult spawn;
  EXPECT_FALSE(spawn.IsValid());
  spawn.ProjectileId = 4;
  spawn.Position = {1, 2, 3};
  spawn.MaximumBounces = 0;
  spawn.BounceCount = 0;
  // The last argument says whether the new trajectory comes from a bounce. With false the owner
  // and direction change, but the count stays.
  const auto kept = spawn.WithTrajectory(P(2), {1, 0, 0}, false);
  EXPECT_EQ(kept.BounceCount, 0);
  EXPECT_EQ(kept.OwnerParticipantId, P(2));
  const auto bounced = spawn.WithTrajectory(P(1), {0, 0, 1}, true);
  EXPECT_EQ(bounced.BounceCount, 1);  // limits are the callers' business
  EXPECT_EQ(bounced.Position, spawn.Position);

  // The constructor arguments choose the form of the command: an upgrade id leaves the offer at 0
  // and the choice at -1, while an offer with a choice index leaves the upgrade id empty.
  const UpgradeChoiceCommand direct(P(1), std::string("orb_power"), 3u);
  EXPECT_EQ(direct.OfferId, 0);
  EXPECT_EQ(direct.SelectedChoiceIndex, -1);
  const UpgradeChoiceCommand ofOffer(P(1), 7, 2, 3u);
  EXPECT_TRUE(ofOffer.UpgradeId.empty());

  const HealthChangedResult rewind{P(1), P(1), 40.0f, 70.0f, HealthDamageReason::Rewind};
  // Amount takes the second health value from the first: 40 - 70 = -30, so a rewind that restores
  // health reads as negative damage.
  EXPECT_FLOAT_EQ(rewind.Amount(), -30.0f);
}

TEST(GameRulesTests, ModesAndFixedPlatform) {
  // A value outside the enum falls back to the survival rules.
  EXPECT_EQ(GameRules::For(static_cast<GameMode>(7)).Mode(), GameMode::OrvelleSurvival);
  EXPECT_TRUE(GameRules::For(GameMode::OrvelleSurvival).HealthEnabled());
  EXPECT_TRUE(GameRules::For(GameMode::SuddenSkorrun).OutsideMeansImmediateKO());
  EXPECT_EQ(GameRules::Sudden().DisplayName(), "SUDDEN SKORRUN");
  // 9.95 lies in the narrow band just inside the edge at 10, where the flag decides: inside
  // without the hysteresis, outside with it.
  EXPECT_FALSE(GameRules::IsOutside({9.95f, 1, 0}, false));
  EXPECT_TRUE(GameRules::IsOutside({9.95f, 1, 0}, true));
  EXPECT_TRUE(GameRules::IsOutside({0, 0.49f, 0}, false));
  EXPECT_TRUE(GameRules::IsOutside({0, 1, -10.01f}, false));
}

TEST(GameRulesTests, ModeNamesParseBack) {
  for (GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    // Starts from the other mode, so a parse that returned true without writing its result would
    // fail the next check.
    GameMode parsed = mode == GameMode::SuddenSkorrun ? GameMode::OrvelleSurvival : GameMode::SuddenSkorrun;
    EXPECT_TRUE(TryParseGameMode(ToString(mode), parsed));
    EXPECT_EQ(parsed, mode);
  }
  GameMode untouched = GameMode::SuddenSkorrun;
  // Names are matched with their case, and a failed parse leaves the output argument alone.
  EXPECT_FALSE(TryParseGameMode("suddenskorrun", untouched));
  EXPECT_FALSE(TryParseGameMode("", untouched));
  EXPECT_EQ(untouched, GameMode::SuddenSkorrun);
}

TEST(MatchModeSelectionTests, ConsumeResetsToSurvival) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::World::Scope scope(world);
  MatchModeSelection::Select(static_cast<GameMode>(7));
  EXPECT_EQ(MatchModeSelection::Consume(), GameMode::OrvelleSurvival);
  MatchModeSelection::Select(GameMode::SuddenSkorrun);
  EXPECT_EQ(MatchModeSelection::Consume(), GameMode::SuddenSkorrun);
  // The first Consume used the choice up, so the second one finds the default.
  EXPECT_EQ(MatchModeSelection::Consume(), GameMode::OrvelleSurvival);
}

TEST(MatchModeSelectionTests, EachWorldKeepsItsOwnChoice) {
  engine::World a(engine::WorldOptions{.logEcho = false});
  engine::World b(engine::WorldOptions{.logEcho = false});
  {
    engine::World::Scope scope(a);
    MatchModeSelection::Select(GameMode::SuddenSkorrun);
  }
  // The first scope has ended, so the static calls now reach world b, where nothing was selected.
  engine::World::Scope scope(b);
  EXPECT_EQ(MatchModeSelection::Pending(), GameMode::OrvelleSurvival);
}

TEST(MatchStateTests, ConfigureDropsDuplicatesAndInvalid) {
  MatchState state;
  state.Configure({P(2), P(2), P(-1), P(0)});
  // The roster keeps the order of first appearance and is not sorted; 0 stays because it is a
  // valid id.
  EXPECT_EQ(state.Participants(), (std::vector<ParticipantId>{P(2), P(0)}));
  EXPECT_EQ(state.AliveCount(), 2);
  EXPECT_EQ(state.CurrentRound(), 1);
  EXPECT_FALSE(state.AddParticipant(P(2), true));
}

TEST(MatchStateTests, RoundResolution) {
  // One row is a round among participants 0, 1 and 2. A winner of -1 turns into an invalid id, the
  // expected value when nobody has won.
  struct Case {
    const char* name;
    std::vector<int> eliminated;
    std::optional<int> voidWinner;
    int wins;
    bool resolved, draw;
    int winner, score;
    bool match;
  };
  // The void winner counts only when nobody is left alive and only if it is on the roster. A
  // target of 0 wins behaves like 1, so the first win ends the match.
  const Case cases[] = {
      {"two still alive", {1}, std::nullopt, 5, false, false, -1, 0, false},
      {"last one standing", {1, 2}, std::nullopt, 5, true, false, 0, 1, false},
      {"first win ends with wins 1", {1, 2}, std::nullopt, 1, true, false, 0, 1, true},
      {"first win ends with wins 0", {1, 2}, std::nullopt, 0, true, false, 0, 1, true},
      {"nobody left is a draw", {0, 1, 2}, std::nullopt, 5, true, true, -1, 0, false},
      {"void winner breaks the tie", {0, 1, 2}, 2, 5, true, false, 2, 1, false},
      {"void winner off the roster", {0, 1, 2}, 9, 5, true, true, -1, 0, false},
  };
  for (const auto& c : cases) {
    MatchState state;
    state.Configure({P(0), P(1), P(2)});
    for (int id : c.eliminated) EXPECT_TRUE(state.TryEliminate(P(id))) << c.name;
    std::optional<ParticipantId> vw;
    if (c.voidWinner) vw = P(*c.voidWinner);
    const auto r = state.TryResolveRound(c.wins, vw);
    EXPECT_EQ(r.Resolved, c.resolved) << c.name;
    EXPECT_EQ(r.IsDraw, c.draw) << c.name;
    EXPECT_EQ(r.WinnerParticipantId, P(c.winner)) << c.name;
    EXPECT_EQ(r.WinnerScore, c.score) << c.name;
    EXPECT_EQ(r.MatchResolved, c.match) << c.name;
    if (r.Resolved) {
      EXPECT_FALSE(state.TryResolveRound(c.wins).Resolved) << c.name;  // once per round
      // Where participant 0 has won, it is still alive, so the refusal comes from the resolved
      // round and not from an earlier elimination.
      EXPECT_FALSE(state.TryEliminate(P(0))) << c.name;
    }
  }
}

TEST(MatchStateTests, FifthWinResolvesMatchAndNewRoundRevives) {
  MatchState state;
  state.Configure({P(0), P(1)});
  RoundResolvedResult r;
  for (int round = 1; round <= 5; ++round) {
    // Runs before rounds 2 to 5 only, so the counter still reads 5 after the deciding win. It also
    // revives participant 1, who is eliminated in each round.
    if (round > 1) state.BeginNextRound();
    EXPECT_EQ(state.AliveCount(), 2);
    state.TryEliminate(P(1));
    r = state.TryResolveRound(5);
  }
  EXPECT_TRUE(r.MatchResolved);
  EXPECT_EQ(r.WinnerScore, 5);
  EXPECT_EQ(state.CurrentRound(), 5);
  state.ResetMatch();
  EXPECT_EQ(state.GetScore(P(0)), 0);
  EXPECT_EQ(state.CurrentRound(), 1);
}

TEST(MatchStateTests, SessionChangesKeepScores) {
  MatchState state;
  state.Configure({P(0), P(1)});
  state.TryEliminate(P(1));
  state.TryResolveRound(5);
  // Adding a participant who is already present is refused and must not reset the score of 1.
  EXPECT_FALSE(state.AddParticipant(P(0), true));
  EXPECT_EQ(state.GetScore(P(0)), 1);
  EXPECT_TRUE(state.AddParticipant(P(3), true));
  EXPECT_FALSE(state.IsAlive(P(3)));  // the round is already resolved
  const std::vector<ParticipantId> connected{P(0), P(2)};
  // Brings the roster in line with the list: 1 and 3 leave, 2 joins, and 0 keeps its score. The
  // newcomer is not alive because the round is already resolved.
  state.SyncConnectedParticipants(&connected);
  EXPECT_EQ(state.Participants(), (std::vector<ParticipantId>{P(0), P(2)}));
  EXPECT_FALSE(state.IsAlive(P(2)));
  EXPECT_EQ(state.GetScore(P(0)), 1);
  // A null list is treated like an empty one and removes everybody.
  state.SyncConnectedParticipants(nullptr);
  EXPECT_EQ(state.ParticipantCount(), 0);
}

TEST(PlanarDirectionTests, OutwardDirectionFallsBack) {
  // The height difference of 5 is dropped, and the remaining (0, 0, 2) is scaled to length 1.
  EXPECT_EQ(OutwardDirection({0, 0, 0}, {0, 5, 2}, {1, 0, 0}), engine::Vec3(0, 0, 1));
  // Both points share x and z, so no planar offset is left and the fallback is used, also scaled
  // to length 1.
  EXPECT_EQ(OutwardDirection({1, 0, 1}, {1, 3, 1}, {0, 0, -3}), engine::Vec3(0, 0, -1));
  // This fallback points straight up and has no planar part either, which leaves the engine's
  // forward direction as the last resort.
  EXPECT_EQ(OutwardDirection({1, 0, 1}, {1, 3, 1}, {0, 1, 0}), engine::Forward);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(OutwardDirection({0, 0, 0}, {nan, 0, 0}, {2, 0, 0}), engine::Vec3(1, 0, 0));
  // Huge but finite offsets keep their direction.
  EXPECT_EQ(OutwardDirection({0, 0, 0}, {1e30f, 0, 0}, {0, 0, 1}), engine::Vec3(1, 0, 0));
}

}  // namespace
}  // namespace game
