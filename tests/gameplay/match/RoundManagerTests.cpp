// The offline round driver on a small match with real physics: intro, pause, resolution one
// step after eliminations, the upgrade phase, the match end and the rematch.
#include <gtest/gtest.h>

#include <set>

#include "tests/gameplay/match/MatchTestScene.h"
#include "engine/core/Prefs.h"
#include "engine/core/Screen.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/Projectile.h"
#include "game/spells/SpellCatalog.h"

namespace game::matchtest {
namespace {

// Dereferences without a check; AddParticipant gives each participant this component.
ParticipantCommandSource& Source(PlayerElimination* p) { return *p->Find<ParticipantCommandSource>(); }

// ---- Start and intro -------------------------------------------------------------------------

TEST(RoundManagerStart, AssignsAndLocksLoadoutsAndCountsDownTheFirstRound) {
  MatchScene m({.participants = 3, .bots = true});
  // The driver assigns and locks the loadouts during this first frame, so anything meant to
  // influence them must be set before it.
  m.Step();
  // The human gets the stored preference (none stored: the catalog's default, written back).
  const PlayerLoadout defaults(SpellId::OrvelleShield, SpellId::ElectricShock, SpellId::Meteor);
  EXPECT_EQ(m.Loadout(0).Choices(), defaults);
  // The stored text is the three spell ids in order: 4 is the shield, 5 the shock and 11 the
  // meteor.
  EXPECT_EQ(m.world.GetPrefs().GetString(std::string(LoadoutPreference::Key), ""), "4,5,11");
  // Bots play the mode's default loadout.
  EXPECT_EQ(m.Loadout(1).Choices(), defaults);
  EXPECT_EQ(m.Loadout(2).Choices(), defaults);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.Loadout(i).SelectionLocked());
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::NeverSleep);

  EXPECT_EQ(m.round->State(), RoundState::Waiting);
  EXPECT_FALSE(m.round->CanAcceptGameplayCommands());
  // The same move is submitted again once play starts, so the phase is what separates refusal from
  // acceptance.
  EXPECT_FALSE(Source(m.participants[0]).SubmitMove({1, 0}, {1, 0, 0}, true));
  // The countdown lasts 2.16 + 0.55 = 2.71 seconds. The expected 2.73 is one 0.02-second frame
  // more, and the tolerance of 0.1 covers five frames either way.
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing, 5.0));
  // 3 × 0.72 + 0.55 seconds of countdown.
  EXPECT_NEAR(m.world.GetTime().GameTimeAsDouble(), 2.73, 0.1);
  EXPECT_EQ(m.hud->countdowns, (std::vector<std::string>{"3", "2", "1", "FIGHT!", "<hidden>"}));
  EXPECT_TRUE(m.Logged("Starting round 1"));
  EXPECT_TRUE(m.round->CanAcceptGameplayCommands());
  EXPECT_TRUE(Source(m.participants[0]).SubmitMove({1, 0}, {1, 0, 0}, true));
}

TEST(RoundManagerStart, EveryoneButTheHumanPlaysTheModesDefaultWhateverTheHumanPrefers) {
  for (GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    SCOPED_TRACE(ToString(mode));
    MatchScene m({.participants = 4, .bots = true, .mode = mode});
    // Written before the first step, when the driver reads the preference. The ids 7, 8 and 10 are
    // GravityWell, RicochetOrb and Splitter.
    m.world.GetPrefs().SetString(std::string(LoadoutPreference::Key), "7,8,10");
    m.Step();
    const PlayerLoadout defaults = SpellCatalog::Load()->DefaultLoadout(mode);
    // Guards the checks below: if the mode's default equalled the preference, they could not tell
    // which of the two a participant received.
    ASSERT_NE(defaults, PlayerLoadout(SpellId::GravityWell, SpellId::RicochetOrb, SpellId::Splitter));
    EXPECT_EQ(m.Loadout(0).Choices(), PlayerLoadout(SpellId::GravityWell, SpellId::RicochetOrb, SpellId::Splitter));
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(m.Loadout(i).Choices(), defaults) << i;
      EXPECT_TRUE(m.Loadout(i).SelectionLocked());
    }
  }
  // Without a human every participant plays the default.
  MatchScene m({.participants = 2, .human = -1, .bots = true});
  // With human at -1 the driver's humanParticipant stays unset, so index 0 is treated like the
  // rest.
  m.Step();
  const PlayerLoadout defaults = SpellCatalog::Load()->DefaultLoadout(GameMode::OrvelleSurvival);
  EXPECT_EQ(m.Loadout(0).Choices(), defaults);
  EXPECT_EQ(m.Loadout(1).Choices(), defaults);
}

// ---- Pause ---------------------------------------------------------------------------------------

TEST(RoundManagerPause, APauseDuringTheCountdownHoldsItAndNoPhysicsStepRuns) {
  MatchScene m;
  // Stops on the frame where "2" appears, which leaves almost all of its 0.72 seconds still to
  // run.
  ASSERT_TRUE(m.RunUntil([&] { return m.hud->LastCountdown() == "2"; }, 2.0));
  m.Pause(true);
  const auto steps = m.world.PhysicsStepCount();
  const double frozenAt = m.world.GetTime().GameTimeAsDouble();
  // Five seconds is longer than the whole 2.71-second countdown, so one that ignored the pause
  // would have finished by now.
  m.RunSeconds(5.0);
  EXPECT_EQ(m.hud->LastCountdown(), "2");
  EXPECT_EQ(m.round->State(), RoundState::Waiting);
  EXPECT_EQ(m.world.PhysicsStepCount(), steps);
  // Exact equality is intended: a time scale of zero adds nothing to game time, so there is no
  // rounding to allow for.
  EXPECT_EQ(m.world.GetTime().GameTimeAsDouble(), frozenAt);

  m.Pause(false);
  // Unpausing during the intro does not switch anyone's actions on early.
  EXPECT_FALSE(m.participants[0]->Find<SpellCaster>()->CastingEnabled());
  // The rest of "2", then "1" and "FIGHT!".
  const double resumedAt = m.world.GetTime().GameTimeAsDouble();
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing, 3.0));
  // "1" and "FIGHT!" alone take 0.72 + 0.55 = 1.27 seconds. Taking longer shows that the rest of
  // "2" was still played and not skipped on resuming.
  EXPECT_GT(m.world.GetTime().GameTimeAsDouble() - resumedAt, 1.27);
  // The full list also shows that no number was announced twice because of the pause.
  EXPECT_EQ(m.hud->countdowns, (std::vector<std::string>{"3", "2", "1", "FIGHT!", "<hidden>"}));
}

TEST(RoundManagerPause, APauseInPlayClosesTheGateAndKeepsState) {
  MatchScene m;
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // Pauses the driver alone, not through MatchScene::Pause, to show which effects are its own.
  m.round->SetPaused(true);
  EXPECT_EQ(m.round->State(), RoundState::Playing);
  EXPECT_TRUE(m.round->IsPaused());
  EXPECT_EQ(m.world.GetTime().TimeScale(), 1.0f) << "the clock is the pause menu's";
  EXPECT_FALSE(m.round->CanAcceptGameplayCommands());
  auto& source = Source(m.participants[0]);
  EXPECT_FALSE(source.SubmitMove({1, 0}, {1, 0, 0}, true));
  const SpellCastResult cast = source.SubmitCast(0, {1, 0, 0});
  EXPECT_FALSE(cast.Accepted);
  // The state still reads Playing, so this reason comes from the pause and callers cannot judge by
  // State() alone.
  EXPECT_EQ(cast.RejectionReason, GameplayRejectionReason::InvalidPhase);
  EXPECT_FALSE(m.participants[1]->Find<SpellCaster>()->CastingEnabled());
  // An elimination is refused too: the paused round cannot end.
  EXPECT_EQ(m.Eliminate(1).RejectionReason, GameplayRejectionReason::InvalidPhase);

  m.round->SetPaused(false);
  EXPECT_TRUE(m.round->CanAcceptGameplayCommands());
  EXPECT_TRUE(m.participants[1]->Find<SpellCaster>()->CastingEnabled());
  // The refused cast cost nothing: no frame has run since, so a cooldown started by it would still
  // block this one.
  EXPECT_TRUE(source.SubmitCast(0, {1, 0, 0}).Accepted);
}

// A paused match (the driver paused, the clock stopped) keeps cooldowns and flying projectiles
// unchanged.
TEST(RoundManagerPause, CooldownsAndProjectilesHoldWhilePaused) {
  MatchScene m;
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  auto& source = Source(m.participants[0]);
  ASSERT_TRUE(source.SubmitCast(0, {1, 0, 0}).Accepted);
  // One frame lets the projectile and the cooldown get under way, so the values taken below come
  // from the middle of a flight.
  m.Step();
  auto* caster = m.participants[0]->Find<SpellCaster>();
  const float cooldown = caster->GetRemainingCooldown(0);
  // Without a running cooldown and a live projectile, the comparisons after the pause would prove
  // nothing.
  ASSERT_GT(cooldown, 0.0f);
  ASSERT_EQ(Projectile::ActiveProjectiles().size(), 1u);
  const engine::Vec3 flying = Projectile::ActiveProjectiles().front()->GetTransform().Position();

  m.Pause(true);
  m.RunSeconds(3.0);
  EXPECT_FLOAT_EQ(caster->GetRemainingCooldown(0), cooldown);
  ASSERT_EQ(Projectile::ActiveProjectiles().size(), 1u);
  EXPECT_EQ(Projectile::ActiveProjectiles().front()->GetTransform().Position(), flying);

  m.Pause(false);
  // Five frames are 0.1 seconds, enough to see both values change again.
  m.Step(5);
  EXPECT_LT(caster->GetRemainingCooldown(0), cooldown);
  EXPECT_NE(Projectile::ActiveProjectiles().front()->GetTransform().Position(), flying);
}

// Timed spell effects run on the spell clock, scaled game time offline: a pause holds them.
TEST(RoundManagerPause, TimedSpellEffectsOutlastAPauseUnchanged) {
  MatchScene m;
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  auto* effects = m.participants[1]->Find<ParticipantSpellState>();
  // Sets the effect directly instead of casting a spell. The end is an absolute time on the spell
  // clock, so it holds through a pause only if that clock stops too.
  effects->SetShield(ParticipantSpellState::Clock() + 0.5);
  effects->SetMeteor({0, 0.5f, 0}, 2.0f, ParticipantSpellState::Clock() + 0.5);
  m.Pause(true);
  // Eight times the 0.5-second duration, so effects timed by real time would be long over.
  m.RunSeconds(4.0);
  EXPECT_TRUE(effects->ShieldActive());
  EXPECT_TRUE(effects->MeteorActive());
  m.Pause(false);
  // After 0.3 seconds of play the shield has 0.2 left; the next 0.3 brings the total to 0.6 and
  // takes it past its end.
  m.RunSeconds(0.3);
  EXPECT_TRUE(effects->ShieldActive());
  m.RunSeconds(0.3);
  EXPECT_FALSE(effects->ShieldActive());
}

// A pending meteor waits out a pause and lands once play goes on.
TEST(RoundManagerPause, APendingMeteorLandsOnlyAfterThePause) {
  MatchScene m({.participants = 2});
  m.world.GetPrefs().SetString(std::string(LoadoutPreference::Key), "11,2,3");  // Meteor in slot 1
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // The first stored id lands in slot 1, so slot 0 is not part of the stored choice. This stops
  // the test early if the preference did not take.
  ASSERT_EQ(m.Loadout(0).GetSpell(1)->StableId(), SpellId::Meteor);
  std::vector<SpellHitResult> meteorHits;
  // Keeps accepted meteor hits only, so other spells or refused hits cannot affect the count.
  m.authority->SpellHitResolved().Subscribe([&](const SpellHitResult& r) {
    if (r.Accepted && r.SpellId == "meteor") meteorHits.push_back(r);
  });
  ASSERT_TRUE(Source(m.participants[0]).SubmitCast(1, {1, 0, 0}).Accepted);
  const auto* effects = m.participants[0]->Find<ParticipantSpellState>();
  ASSERT_TRUE(effects->MeteorActive());
  const engine::Vec3 impact = effects->MeteorCenter();
  // Puts the opponent at the centre read from the effect, so the test does not depend on how far
  // away the meteor is aimed.
  m.participants[1]->GetTransform().SetPosition({impact.x, 1.5f, impact.z});
  // Play advances one frame with the meteor pending, so the pause interrupts a delay that is
  // already running.
  m.Step();
  m.Pause(true);
  m.RunSeconds(3.0);
  EXPECT_TRUE(meteorHits.empty());
  EXPECT_TRUE(effects->MeteorActive());

  m.Pause(false);
  m.RunSeconds(1.5);
  // Exactly one hit: the pause neither lost the meteor nor made it land twice.
  ASSERT_EQ(meteorHits.size(), 1u);
  EXPECT_EQ(meteorHits[0].TargetParticipantId, ParticipantId(1));
  EXPECT_FALSE(effects->MeteorActive());
}

// ---- Resolution ------------------------------------------------------------------------------------

TEST(RoundManagerResolution, TwoFallsInOneStepResolveTheRoundOnce) {
  MatchScene m({.participants = 3, .mode = GameMode::SuddenSkorrun});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  int resolutions = 0;
  m.authority->RoundResolved().Subscribe([&](const RoundResolvedResult&) { ++resolutions; });
  // Both fall below the fall height before the same frame's fall checks.
  for (int i : {1, 2}) m.participants[static_cast<std::size_t>(i)]->GetTransform().SetPosition({0, -12, 0});
  // Nobody submits an elimination here; the participants' own fall checks report both within this
  // one frame.
  m.Step();
  EXPECT_TRUE(m.participants[1]->IsEliminated());
  EXPECT_TRUE(m.participants[2]->IsEliminated());
  // Names come in participant order, one for each fall, although the round is resolved only once.
  EXPECT_EQ(m.hud->knockOuts, (std::vector<std::string>{"Bot 1", "Bot 2"}));
  // Waiting a step lets eliminations from the same frame be judged together. Resolving at the
  // first fall would still find two participants standing.
  EXPECT_EQ(m.round->State(), RoundState::Playing);  // resolution waits for the next step
  m.Step();
  EXPECT_EQ(resolutions, 1);
  EXPECT_EQ(m.round->State(), RoundState::RoundOver);
  EXPECT_EQ(m.round->LastRoundResult(), "ROUND WINNER: Player");
  EXPECT_TRUE(m.Logged("Round Winner: Player"));
  EXPECT_EQ(m.hud->roundWinners, (std::vector<std::string>{"Player"}));
  // Wins are indexed like the participants, so the first entry is the human's.
  EXPECT_EQ(m.round->RoundWins(), (std::vector<int>{1, 0, 0}));
  EXPECT_FALSE(m.participants[0]->Find<SpellCaster>()->CastingEnabled());
  // Further frames must not resolve the finished round again.
  m.Step(10);
  EXPECT_EQ(resolutions, 1);
}

TEST(RoundManagerResolution, TheLastTwoLeavingTogetherIsADraw) {
  MatchScene m({.participants = 2});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  ASSERT_TRUE(m.Eliminate(0).Accepted);
  // Accepted because no step lies between the two calls: the first elimination has not ended the
  // round yet, although one participant remains.
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  // The pending resolution now finds nobody left, which makes it a draw instead of a win for index
  // 1.
  m.Step();
  EXPECT_EQ(m.round->State(), RoundState::RoundOver);
  EXPECT_EQ(m.round->LastRoundResult(), "ROUND DRAW");
  EXPECT_TRUE(m.Logged("Round ended in a draw"));
  EXPECT_TRUE(m.hud->roundWinners.empty());
  EXPECT_EQ(m.round->RoundWins(), (std::vector<int>{0, 0}));
  // A draw still leads to the upgrade phase and the next round.
  ASSERT_TRUE(m.RunUntilState(RoundState::Waiting, 3.0));
  EXPECT_EQ(m.round->CurrentRound(), 2);
}

TEST(RoundManagerResolution, OneEliminationOfThreeOnlyShowsTheKnockOut) {
  MatchScene m({.participants = 3});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  ASSERT_TRUE(m.Eliminate(2).Accepted);
  // Three steps are more than the single step a resolution waits, so the round is really going on
  // with two participants.
  m.Step(3);
  EXPECT_EQ(m.round->State(), RoundState::Playing);
  EXPECT_EQ(m.hud->knockOuts, (std::vector<std::string>{"Bot 2"}));
  // A later elimination starts a new attempt, which resolves.
  m.round->RequestElimination(*m.participants[1]);
  m.Step();
  EXPECT_EQ(m.round->State(), RoundState::RoundOver);
}

TEST(RoundManagerResolution, RefusedOrUnknownEliminationsAreIgnored) {
  MatchScene m({.participants = 2});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // The id exists but the result is not accepted, so only the Accepted flag can stop it.
  m.round->NotifyAuthoritativeParticipantEliminated({false, GameplayRejectionReason::Duplicate, ParticipantId(1), {}});
  // The reverse case: accepted, but no participant has the id 42.
  m.round->NotifyAuthoritativeParticipantEliminated({true, GameplayRejectionReason::None, ParticipantId(42), {}});
  // Goes past the one-step delay, so a resolution requested by either call would have shown by
  // now.
  m.Step(3);
  EXPECT_TRUE(m.hud->knockOuts.empty());
  EXPECT_EQ(m.round->State(), RoundState::Playing);
}

// ---- Match end and rematch ----------------------------------------------------------------------------

TEST(RoundManagerMatch, TheFifthWinEndsTheMatchWithoutAnUpgradePhase) {
  MatchScene m({.participants = 2});
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(m.RunUntilState(RoundState::Playing, 5.0));
    EXPECT_EQ(m.round->CurrentRound(), round);
    ASSERT_TRUE(m.Eliminate(1).Accepted);
    // Moves the state on from Playing. Without this step the next RunUntilState would return at
    // once, still in the old round.
    m.Step();
  }
  EXPECT_EQ(m.round->State(), RoundState::MatchOver);
  // Rounds 1 to 4 each lead to an upgrade phase; the fifth win goes straight to the match end.
  EXPECT_EQ(m.Count(RoundState::UpgradeSelection), 4);
  EXPECT_EQ(m.round->RoundWins(), (std::vector<int>{5, 0}));
  EXPECT_EQ(m.hud->matchWinners, (std::vector<std::string>{"Player"}));
  EXPECT_TRUE(m.Logged("Match Winner: Player"));
  // The match kept the screen awake from its start; its end hands that back to the system setting.
  EXPECT_EQ(engine::Screen::Current().GetSleepTimeout(), engine::SleepTimeout::SystemSetting);
  // Longer than the wait between rounds, so an upgrade phase that was still scheduled would have
  // appeared.
  m.RunSeconds(5.0);
  EXPECT_EQ(m.round->State(), RoundState::MatchOver);
  EXPECT_EQ(m.Count(RoundState::UpgradeSelection), 4);

  // The HUD's rematch starts over.
  m.hud->rematch.Invoke();
  // The rematch is handled inside Invoke, with no step needed, and the first countdown number is
  // already on the HUD.
  EXPECT_EQ(m.round->State(), RoundState::Waiting);
  EXPECT_EQ(m.round->RoundWins(), (std::vector<int>{0, 0}));
  EXPECT_EQ(m.hud->LastCountdown(), "3");
}

TEST(RoundManagerMatch, ARematchDuringTheUpgradeDelayRestartsAtRoundOne) {
  MatchScene m({.participants = 2});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  m.Step();
  ASSERT_EQ(m.round->State(), RoundState::RoundOver);
  // Stops partway through the delay between the round's end and the upgrade phase, leaving that
  // phase still scheduled when the rematch comes.
  m.RunSeconds(1.0);
  // Drops the first intro's messages, so the later comparison covers the rematch's countdown
  // alone.
  m.hud->countdowns.clear();
  m.hud->rematch.Invoke();
  EXPECT_EQ(m.round->State(), RoundState::Waiting);
  EXPECT_EQ(m.round->CurrentRound(), 1);
  EXPECT_EQ(m.round->RoundWins(), (std::vector<int>{0, 0}));
  EXPECT_FALSE(m.participants[1]->IsEliminated());
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing, 4.0));
  EXPECT_EQ(m.Count(RoundState::UpgradeSelection), 0);
  EXPECT_EQ(m.hud->countdowns, (std::vector<std::string>{"3", "2", "1", "FIGHT!", "<hidden>"}));
  // The second wait catches a leftover from the abandoned round: its upgrade phase must not break
  // into the new match after play has started.
  m.RunSeconds(3.0);
  EXPECT_EQ(m.Count(RoundState::UpgradeSelection), 0);
  EXPECT_EQ(m.round->State(), RoundState::Playing);
}

TEST(RoundManagerMatch, LaterRoundsRespawnEveryoneAndAnnounceTheRound) {
  MatchScene m({.participants = 2});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // Moves the survivor off its seat at (-5, -5); otherwise its return there would show nothing.
  m.participants[0]->GetTransform().SetPosition({3, 1.5f, 3});
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  ASSERT_TRUE(m.RunUntilState(RoundState::Waiting, 4.0));
  // Later rounds announce their number, where the first round counts down from "3".
  EXPECT_EQ(m.hud->LastCountdown(), "ROUND 2");
  EXPECT_FALSE(m.participants[1]->IsEliminated());
  const engine::Vec3 p = m.participants[0]->GetTransform().Position();
  EXPECT_NEAR(p.x, -5.0f, 0.01f);
  EXPECT_NEAR(p.z, -5.0f, 0.01f);
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing, 2.0));
  EXPECT_TRUE(m.Logged("Starting round 2"));
}

// ---- Upgrade phase ------------------------------------------------------------------------------------------

TEST(RoundManagerUpgrades, BotsGetOneUpgradeAndTheHumanChoosesOnThePanel) {
  MatchScene m({.participants = 3, .panel = true});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // Levels are compared with these starting values, so the test does not depend on what level a
  // spell begins at.
  const int bot1 = m.TotalLevels(1);
  const int bot2 = m.TotalLevels(2);
  const int human = m.TotalLevels(0);
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  ASSERT_TRUE(m.Eliminate(2).Accepted);
  ASSERT_TRUE(m.RunUntilState(RoundState::UpgradeSelection, 3.0));
  EXPECT_TRUE(m.round->CanAcceptUpgradeChoices());
  // The options leave bots off, so these participants have no BotUpgradeSelector and still gain a
  // level. It is in place as soon as the phase is reached, without waiting for the human.
  EXPECT_EQ(m.TotalLevels(1), bot1 + 1);
  EXPECT_EQ(m.TotalLevels(2), bot2 + 1);
  ASSERT_EQ(m.panel->shown, 1);
  EXPECT_EQ(m.panel->title, "ROUND WINNER: Player");
  ASSERT_EQ(m.panel->choices.size(), 3u);
  std::set<std::string> ids;
  for (const auto& c : m.panel->choices) ids.insert(c->UpgradeId());
  // A set drops duplicates, so three ids mean the three offers differ.
  EXPECT_EQ(ids.size(), 3u);

  // A refused choice keeps the phase open.
  const UpgradeAppliedResult refused = m.panel->Choose("not.offered");
  EXPECT_EQ(refused.RejectionReason, GameplayRejectionReason::InvalidUpgrade);
  // The phase has no reason to end while the human's choice is open, and a refusal must not count
  // as one.
  m.Step(10);
  EXPECT_EQ(m.round->State(), RoundState::UpgradeSelection);
  EXPECT_TRUE(m.panel->showing);

  ASSERT_TRUE(m.panel->Choose(m.panel->choices[1]->UpgradeId()).Accepted);
  // No step is needed: Choose runs the driver's completion callback, which resets the round and
  // begins the next intro before returning.
  EXPECT_EQ(m.round->State(), RoundState::Waiting);
  EXPECT_EQ(m.round->CurrentRound(), 2);
  EXPECT_EQ(m.TotalLevels(0), human + 1);
  EXPECT_EQ(m.hud->LastCountdown(), "ROUND 2");
  // Upgrades last into the next round.
  EXPECT_EQ(m.TotalLevels(1), bot1 + 1);
}

TEST(RoundManagerUpgrades, WithoutAPanelTheHumanGetsARandomUpgradeAndPlayGoesOn) {
  MatchScene m({.participants = 2});
  // The panel option is off by default, so the driver has no selection controller to wait for.
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  const int human = m.TotalLevels(0);
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  ASSERT_TRUE(m.RunUntilState(RoundState::Waiting, 3.0));
  EXPECT_EQ(m.TotalLevels(0), human + 1);
  EXPECT_EQ(m.round->CurrentRound(), 2);
  // An elimination in play leads through exactly these four states, so at least four entries exist
  // and the range cannot start before the list.
  const std::vector<RoundState> tail(m.states.end() - 4, m.states.end());
  EXPECT_EQ(tail, (std::vector<RoundState>{RoundState::RoundOver, RoundState::UpgradeSelection, RoundState::Resetting,
                                           RoundState::Waiting}));
}

TEST(RoundManagerUpgrades, NoUpgradeWhenThePoolTargetsNoneOfTheLoadoutsSpells) {
  MatchScene m({.participants = 2, .configure = [](RoundManager& r) {
                  // The scene fills the pool before calling this, so the replacement is what the
                  // driver starts with.
                  const auto catalog = SpellUpgradeCatalog::Load();
                  // Neither is in the default loadout both of them play.
                  r.upgradePool = {catalog->Find("gravity_well.wide_field"), catalog->Find("splitter.extra_shard")};
                }});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  const int bot = m.TotalLevels(1);
  const int human = m.TotalLevels(0);
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  ASSERT_TRUE(m.RunUntilState(RoundState::Waiting, 3.0));
  EXPECT_EQ(m.TotalLevels(1), bot);
  EXPECT_EQ(m.TotalLevels(0), human);
  // Having nothing to offer must not hold up the match; the next round still begins.
  EXPECT_EQ(m.round->CurrentRound(), 2);
}

TEST(RoundManagerUpgrades, ARematchRestoresEveryLevel) {
  MatchScene m({.participants = 2});
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // Taken in the first round before any upgrade, so it is the level total a rematch has to return
  // to.
  const int human = m.TotalLevels(0);
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  ASSERT_TRUE(m.RunUntilState(RoundState::Waiting, 3.0));
  // Makes sure there is an upgrade to undo; otherwise the last check would pass without a reset.
  ASSERT_GT(m.TotalLevels(0), human);
  m.round->RestartMatch();
  EXPECT_EQ(m.TotalLevels(0), human);
}

// ---- Queries and set-up ---------------------------------------------------------------------------------------

TEST(RoundManagerQueries, NearestActiveOpponent) {
  MatchScene m({.participants = 4});
  // The query is made during the intro, so it does not depend on play having started.
  m.Step();
  auto* p = m.participants.data();
  p[0]->GetTransform().SetPosition({0, 1.5f, 0});
  p[1]->GetTransform().SetPosition({3, 1.5f, 0});
  p[2]->GetTransform().SetPosition({-3, 1.5f, 0});  // as near as p[1]: the earlier wins
  // From here p[0] is 5 away, while p[1] and p[2] are each about 5.83 away (the root of 9 + 25).
  p[3]->GetTransform().SetPosition({0, 1.5f, 5});
  EXPECT_EQ(m.round->GetNearestActiveOpponent(p[0]), p[1]);
  EXPECT_EQ(m.round->GetNearestActiveOpponent(p[3]), p[0]);
  ASSERT_TRUE(m.RunUntilState(RoundState::Playing));
  // Places them in a row at x = 0, 3, 6 and 9. With index 1 eliminated, the nearest to the first
  // is index 2 at a distance of 6, not the closer one at 3.
  for (int i = 0; i < 4; ++i) m.participants[static_cast<std::size_t>(i)]->GetTransform().SetPosition({3.0f * i, 1.5f, 0});
  ASSERT_TRUE(m.Eliminate(1).Accepted);
  EXPECT_EQ(m.round->GetNearestActiveOpponent(p[0]), p[2]);
  EXPECT_EQ(m.round->GetNearestActiveOpponent(nullptr), nullptr);
}

TEST(RoundManagerQueries, ConfigureParticipantsKeepsEachOnceAndRebindsTheAuthority) {
  MatchScene m({.participants = 3});
  m.Step();
  auto* p = m.participants.data();
  // Has a null and a repeat of p[2]. Both are dropped, and the rest keep the order of their first
  // appearance.
  m.round->ConfigureParticipants({p[2], nullptr, p[0], p[2]});
  ASSERT_EQ(m.round->participants.size(), 2u);
  EXPECT_EQ(m.round->participants[0].Get(), p[2]);
  EXPECT_EQ(m.round->participants[1].Get(), p[0]);
  // The list of wins is resized with the participants, so the indices still match.
  EXPECT_EQ(m.round->RoundWins().size(), 2u);
  // Participant 1 is no longer registered, and the ids come back in ascending order although p[2]
  // was given first.
  EXPECT_EQ(m.authority->RegisteredIds(), (std::vector<ParticipantId>{ParticipantId(0), ParticipantId(2)}));
  EXPECT_EQ(p[2]->Manager(), m.round);

  // A target below one win is raised to 1, so -3 cannot leave a match without a reachable end.
  m.round->ConfigureMatchFlow(p[0], {}, nullptr, nullptr, nullptr, -3);
  EXPECT_EQ(m.round->RoundWinsToWinMatch(), 1);
}

}  // namespace
}  // namespace game::matchtest
