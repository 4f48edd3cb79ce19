// "PrototypeArena": what the builder puts in the scene, and whole bot matches on it.
#include <gtest/gtest.h>


#include "../support/ResourceFolderCopy.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/bots/BotUpgradeSelector.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/bots/BotTemperament.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/scenes/SharedMatchContent.h"
#include "game/arena/ArenaCatalogCache.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellUpgradeCatalog.h"

namespace game {
namespace {

// Runs the real arena scene in a world of its own, one frame at a time. The member order matters:
// the scope enters the world before the application and the scene use it, and destruction runs in
// reverse, so the world goes last.
struct ArenaWorld {
  engine::World world;
  engine::World::Scope scope{world};
  engine::Application app{world};

  // The mode is selected and the scene registered before Load, because the load builds the scene
  // from both. A failed load is only an EXPECT: the fatal gtest assertions return from the
  // function they stand in, which a constructor does not allow.
  explicit ArenaWorld(GameMode mode, PrototypeArenaScene::Options options = {}, std::uint32_t seed = 3,
                      std::string resources = ORVELLE_TEST_RESOURCES_DIR)
      : world(engine::WorldOptions{.resourcesDir = std::move(resources), .randomSeed = seed, .logEcho = false}) {
    MatchModeSelection::Select(mode);
    PrototypeArenaScene::Register(world.Scenes(), std::move(options));
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
  }
  engine::Scene& Scene() { return world.GetScene(); }
  RoundManager& Round() { return *Scene().FindFirst<RoundManager>(); }
  // Seat 0 is the player's seat and 1 to 3 are the bots' seats. The index is not checked, and
  // Round() dereferences what it finds, so both need a loaded scene that has its RoundManager.
  PlayerElimination& Seat(int i) { return *Round().participants[static_cast<std::size_t>(i)].Get(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Frame(0.02);
  }
  // Turns the time into a number of 0.02 s frames, so 5.0 seconds allows 250 steps. The state is
  // tested before each step, so nothing runs if it already holds, and once more after the last
  // step. It is only seen between frames: a state entered and left within one frame is missed.
  bool RunUntil(RoundState state, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / 0.02); ++i) {
      if (Round().State() == state) return true;
      Step();
    }
    return Round().State() == state;
  }
};

TEST(PrototypeArenaScene, BuildsTheArenaFourParticipantsAndTheMatch) {
  ArenaWorld w(GameMode::OrvelleSurvival);
  auto& scene = w.Scene();
  EXPECT_EQ(scene.Name(), "PrototypeArena");
  auto* arena = scene.FindFirst<OrvelleCollapseController>();
  ASSERT_NE(arena, nullptr);
  EXPECT_NE(arena->fixedPlatform.Get(), nullptr);
  RoundManager& round = w.Round();
  ASSERT_EQ(round.participants.size(), 4u);
  EXPECT_EQ(round.GameplayAuthority(), scene.FindFirst<LocalGameplayAuthority>());
  EXPECT_EQ(round.HumanParticipant(), &w.Seat(0));
  // Compared with the catalog's own size rather than a number, so adding an upgrade to the data
  // does not break the test.
  EXPECT_EQ(round.upgradePool.size(), SpellUpgradeCatalog::Load()->Upgrades().size());
  EXPECT_EQ(round.RoundWinsToWinMatch(), 5);

  const char* names[] = {"Player", "Bot 1", "Bot 2", "Bot 3"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    PlayerElimination& p = w.Seat(i);
    EXPECT_EQ(p.Owner().Name(), names[i]);
    // Ids equal seat indices, which the other tests rely on when they use one number for both.
    EXPECT_EQ(p.Find<ParticipantIdentity>()->Id(), ParticipantId(i));
    EXPECT_EQ(p.Manager(), &round);
    EXPECT_NE(p.Find<engine::Rigidbody>(), nullptr);
    EXPECT_NE(p.Find<SpellCaster>(), nullptr);
    EXPECT_TRUE(p.Find<ProjectileSpellExecutor>()->projectileTemplate);
    // Both sides are booleans: the bot components must be there on seats 1 to 3 and absent on seat
    // 0, so a stray bot on the player fails as well as a missing one.
    EXPECT_EQ(p.Find<SimpleArenaBot>() != nullptr, i != 0);
    EXPECT_EQ(p.Find<BotUpgradeSelector>() != nullptr, i != 0);
    if (auto* selector = p.Find<BotUpgradeSelector>()) EXPECT_TRUE(selector->skipSpellsNeverCast);
  }
}

TEST(PrototypeArenaScene, EveryBotPlaysTheModesDefaultLoadout) {
  for (GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    SCOPED_TRACE(ToString(mode));
    ArenaWorld w(mode);
    w.Step();
    const PlayerLoadout defaults = SpellCatalog::Load()->DefaultLoadout(mode);
    EXPECT_EQ(defaults, PlayerLoadout(SpellId::OrvelleShield, SpellId::ElectricShock, SpellId::Meteor));
    for (int i = 1; i < 4; ++i) {
      const SpellLoadout* loadout = w.Seat(i).Find<SpellLoadout>();
      EXPECT_TRUE(loadout->SelectionLocked());
      EXPECT_EQ(loadout->Choices(), defaults) << i;
    }
  }
}

// The scene is built before the authority takes the chosen mode: the bots must still get that
// mode's temperament, not the default mode's.
TEST(PrototypeArenaScene, BotsPlayWithTheTemperamentOfTheChosenMode) {
  // Guards the loop below: if both modes shared this aim error, a bot given the wrong mode's
  // temperament could still pass that comparison.
  ASSERT_NE(BotTemperament::ForSeat(1, GameMode::SuddenSkorrun).aimErrorDegrees,
            BotTemperament::ForSeat(1, GameMode::OrvelleSurvival).aimErrorDegrees);
  for (GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    SCOPED_TRACE(ToString(mode));
    ArenaWorld w(mode);
    w.Step();
    ASSERT_EQ(w.Round().gameplayAuthority->Rules().Mode(), mode);
    for (int i = 1; i < 4; ++i) {
      const auto& bot = *w.Seat(i).Find<SimpleArenaBot>();
      const BotTemperament& expected = BotTemperament::ForSeat(i, mode);
      EXPECT_FLOAT_EQ(bot.aimErrorDegrees, expected.aimErrorDegrees) << i;
      EXPECT_FLOAT_EQ(bot.minimumCastInterval, expected.minimumCastInterval) << i;
      EXPECT_FLOAT_EQ(bot.preferredDistanceMaximum, expected.preferredDistanceMaximum) << i;
    }
  }
}

// Each world lives in its own block, so the first is torn down and its scope left before the
// second is entered. Autoplay adds a bot to seat 0 but leaves it the human participant; without a
// human seat it becomes "Bot 4", after the three names already used by seats 1 to 3, and there is
// no human participant at all.
TEST(PrototypeArenaScene, OptionsDecideWhoIsABot) {
  {
    ArenaWorld w(GameMode::OrvelleSurvival, {.autoplay = true});
    EXPECT_EQ(w.Seat(0).Owner().Name(), "Player");
    EXPECT_NE(w.Seat(0).Find<SimpleArenaBot>(), nullptr);
    EXPECT_EQ(w.Round().HumanParticipant(), &w.Seat(0));
  }
  {
    ArenaWorld w(GameMode::OrvelleSurvival, {.humanSeat = false});
    EXPECT_EQ(w.Seat(0).Owner().Name(), "Bot 4");
    EXPECT_NE(w.Seat(0).Find<SimpleArenaBot>(), nullptr);
    EXPECT_EQ(w.Round().HumanParticipant(), nullptr);
  }
}

TEST(PrototypeArenaScene, TheDecorateHookSeesTheGameplayObjectsBeforeTheyWake) {
  bool called = false;
  // The hook runs during the load inside ArenaWorld's constructor, so the flag can be checked on
  // the very next statement and the captured reference is still alive.
  ArenaWorld w(GameMode::OrvelleSurvival, {.decorate = [&](const PrototypeArenaScene::Objects& objects) {
                 called = true;
                 EXPECT_EQ(objects.participants.size(), 4u);
                 EXPECT_NE(objects.roundManager, nullptr);
                 EXPECT_FALSE(objects.roundManager->IsAwake());
               }});
  EXPECT_TRUE(called);
}

TEST(PrototypeArenaScene, SurvivalUsesACollapsingArenaAndItsSpawnPoints) {
  ArenaWorld w(GameMode::OrvelleSurvival);
  w.Step();
  auto* arena = w.Scene().FindFirst<OrvelleCollapseController>();
  ASSERT_TRUE(arena->IsDynamic());
  EXPECT_FALSE(arena->fixedPlatform->ActiveSelf());
  for (int i = 0; i < 4; ++i) {
    const auto spawn = arena->Spawn(4, i);
    ASSERT_TRUE(spawn);
    // Only x and z are compared, with a small tolerance because a frame has already run; the
    // height is left out.
    EXPECT_NEAR(w.Seat(i).GetTransform().Position().x, spawn->x, 0.05f);
    EXPECT_NEAR(w.Seat(i).GetTransform().Position().z, spawn->z, 0.05f);
  }
}

// On a collapsing arena the bot keeps inside the current safe ground, not its configured square.
TEST(PrototypeArenaScene, BotsKeepInsideTheCollapsingArenasSafeGround) {
  ArenaWorld w(GameMode::OrvelleSurvival);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing, 5.0));
  auto* arena = w.Scene().FindFirst<OrvelleCollapseController>();
  auto& bot = *w.Seat(1).Find<SimpleArenaBot>();
  w.Seat(1).GetTransform().SetPosition({0, 1.5f, 0});
  // The returned push is dropped here. The call makes the bot work out its edge from the new
  // position and the current arena before SafeExtentInUse is read below.
  bot.CurrentEdgePush();
  const ArenaSnapshot& snapshot = arena->Snapshot();
  // While a region is under warning, the bot must already stay inside the next one in: with region
  // 3 warned, the limit is Extent(2) less a margin of 1. Region 0 has nothing inside it, so
  // without a warned region above 0 the whole safe extent is used, less the same margin.
  const float expected = snapshot.WarningRegion > 0 ? arena->Definition()->Extent(snapshot.WarningRegion - 1) - 1.0f
                                                    : arena->SafeExtent() - 1.0f;
  EXPECT_FLOAT_EQ(bot.SafeExtentInUse(), expected);
  // Standing on the very edge of the safe ground pushes it back in at full strength.
  w.Seat(1).GetTransform().SetPosition({bot.SafeExtentInUse(), 1.5f, 0});
  // The bot stands at positive x, so a push back to the middle is negative.
  EXPECT_NEAR(bot.CurrentEdgePush().x, -bot.edgeAvoidanceStrength, 1e-4f);
}

// Pillars on safe ground push a passing bot aside; once their region is gone they do not.
TEST(PrototypeArenaScene, PillarsOnCollapsedGroundAreIgnored) {
  ArenaWorld w(GameMode::OrvelleSurvival);
  ASSERT_TRUE(w.RunUntil(RoundState::Playing, 5.0));
  auto* arena = w.Scene().FindFirst<OrvelleCollapseController>();
  const ArenaDefinition& definition = *arena->Definition();
  // A copy, so the layout, rotation, mirror and collapse time stay those of this moment; the loop
  // further down asks the arena for fresh snapshots.
  const ArenaSnapshot snapshot = arena->Snapshot();
  const ArenaLayout* layout = definition.ResolveLayout(snapshot.LayoutId);
  ASSERT_NE(layout, nullptr);
  // The outermost pillar: its region collapses first.
  int outer = -1;
  engine::Vec2 pillar{0.0f};
  for (int i = 0; i < layout->Count(); ++i) {
    const auto socket = definition.ResolveSocket(*layout, i, snapshot.Rotation, snapshot.Mirror);
    if (!socket) continue;
    const int region = definition.RegionAt(*socket);
    // A strict comparison, so the first pillar of the outermost region is kept: regions 1, 3, 3, 2
    // give the second pillar. Starting from -1 lets region 0 count, and a layout with no usable
    // socket stops at the assertion after the loop.
    if (region > outer) {
      outer = region;
      pillar = *socket;
    }
  }
  ASSERT_GE(outer, 0);
  auto& bot = *w.Seat(1).Find<SimpleArenaBot>();
  // The socket is a flat point, so its y is the world's z. The bot is put one unit to the side of
  // the pillar and moves along z, passing it rather than heading into it.
  w.Seat(1).GetTransform().SetPosition({pillar.x + 1.0f, 1.5f, pillar.y});
  const engine::Vec3 circling(0.0f, 0.0f, 1.0f);
  EXPECT_GT(engine::Magnitude(bot.CurrentPillarPush(circling)), 1.0f);

  // Run the collapse clock forward until the pillar's region has gone.
  double now = snapshot.CollapseAt;
  // Each region is one bit of the mask: for region 3 the bit is 8, and a mask of 7 means it has
  // gone. The arena is ticked directly, without frames, so the bot stays beside the pillar while
  // the clock jumps 30 s at a time. The limit of 40 jumps makes an arena that never collapses fail
  // the assertion below instead of hanging the test.
  for (int i = 0; i < 40 && (arena->Snapshot().SafeRegionMask & (1 << outer)) != 0; ++i) {
    now += 30.0;
    arena->TickAuthority(true, now);
  }
  ASSERT_EQ(arena->Snapshot().SafeRegionMask & (1 << outer), 0);
  EXPECT_EQ(bot.CurrentPillarPush(circling), engine::Vec3(0.0f));
}

// In SuddenSkorrun stepping off the platform eliminates at once; on a collapsing arena the
// zones are gone with the platform and the same spot is safe ground.
TEST(PrototypeArenaScene, SteppingOffTheFixedPlatformEliminatesAtOnce) {
  {
    ArenaWorld w(GameMode::SuddenSkorrun);
    ASSERT_TRUE(w.RunUntil(RoundState::Playing, 5.0));
    w.Seat(2).GetTransform().SetPosition({10.6f, 1.5f, 0.0f});
    w.Step(2);
    EXPECT_TRUE(w.Seat(2).IsEliminated());
    // Still above zero height, so the elimination came from leaving the platform and not from a
    // long fall.
    EXPECT_GT(w.Seat(2).GetTransform().Position().y, 0.0f);
    EXPECT_FALSE(w.Seat(1).IsEliminated());
  }
  {
    ArenaWorld w(GameMode::OrvelleSurvival);
    ASSERT_TRUE(w.RunUntil(RoundState::Playing, 5.0));
    w.Seat(2).GetTransform().SetPosition({10.6f, 1.5f, 0.0f});
    w.Step(2);
    EXPECT_FALSE(w.Seat(2).IsEliminated());
  }
}

// A run of many matches builds the catalogs once and hands them to each match's world: that world
// then reads none of them and plays exactly as one that read them itself.
TEST(PrototypeArenaScene, SharedCatalogsAreReadOnceAndPlayTheSame) {
  const SharedMatchContent content = SharedMatchContent::Build();
  ASSERT_TRUE(content.arenas && content.spells && content.upgrades);
  // Plays 1500 frames, 30 s of game time, with the same seed whichever way the catalogs arrive, so
  // a difference in the result can only come from the catalogs. Returns the final seat positions
  // as text and hands back the number of document requests through the reference.
  const auto play = [&](bool shared, std::size_t& documents) {
    engine::World world(
        engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .randomSeed = 5, .logEcho = false});
    engine::World::Scope scope(world);
    engine::Application app(world);
    // Must come before the load, which is when the scene asks for its catalogs; adopted later,
    // they would already have been read from the files.
    if (shared) content.AdoptInto(world);
    MatchModeSelection::Select(GameMode::OrvelleSurvival);
    PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true, .humanSeat = false, .view = false});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    for (int i = 0; i < 1500; ++i) app.Frame(0.02);
    if (shared) {
      // Compares pointers: the world must hold the very object it was given, not an equal one read
      // again.
      EXPECT_EQ(ArenaCatalogCache::Load(world), content.arenas);
      EXPECT_EQ(SpellUpgradeCatalog::Load(world), content.upgrades);
    }
    documents = world.GetResources().DocumentRequests();
    std::string poses;
    for (const auto& seat : world.GetScene().FindFirst<RoundManager>()->participants) {
      const engine::Vec3 p = seat.Get()->GetTransform().Position();
      // to_string writes six decimals, so a seat at 1.5 and -2 adds "1.500000,-2.000000;" and two
      // runs match only if every seat agrees to that precision.
      poses += std::to_string(p.x) + "," + std::to_string(p.z) + ";";
    }
    return poses;
  };
  std::size_t alone = 0;
  std::size_t together = 0;
  const std::string readItself = play(false, alone);
  EXPECT_EQ(play(true, together), readItself);
  EXPECT_LT(together, alone);
}

// A whole match of four bots on each mode ends with a winner who took five rounds.
TEST(PrototypeArenaScene, AFullBotMatchEndsInEitherMode) {
  for (GameMode mode : {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun}) {
    SCOPED_TRACE(ToString(mode));
    ArenaWorld w(mode, {.autoplay = true, .humanSeat = false}, 11);
    int resolved = 0;
    ParticipantId winner = ParticipantId::Invalid();
    w.Step();
    w.Round().GameplayAuthority()->RoundResolved().Subscribe([&](const RoundResolvedResult& r) {
      ++resolved;
      // Every resolved round is counted, but the winner is taken only from the one that also ends
      // the match.
      if (r.MatchResolved) winner = r.WinnerParticipantId;
    });
    ASSERT_TRUE(w.RunUntil(RoundState::MatchOver, 1500.0));
    ASSERT_TRUE(winner.IsValid());
    EXPECT_EQ(w.Round().GetRoundWins(w.Round().GameplayAuthority()->GetParticipant(winner)), 5);
    // Five is the least, when one seat wins every round. The four seats can share up to 16 wins
    // with nobody at five, so the count may be well above it.
    EXPECT_GE(resolved, 5);
  }
}

// Broken spell files never leave a match nobody can win: with one spell file cut short the
// others are played, and with the primary's gone the built-in spells are. Either way every bot
// casts and a SuddenSkorrun match, where only knockback eliminates, ends with a winner.
TEST(PrototypeArenaScene, ASuddenMatchEndsWithBrokenSpellFiles) {
  const struct {
    const char* file;
    bool builtIn;
  } cases[] = {{"Spells/Repulse.json", false}, {"Spells/FireOrb.json", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Declared before the world, so the folder outlives it, and cut short before the world is
    // built, so the catalogs are read from the damaged copy. The shared test resources are not
    // touched.
    testsupport::ResourceFolderCopy folder(c.builtIn ? "scene-builtin" : "scene-broken");
    folder.Truncate(c.file);
    ArenaWorld w(GameMode::SuddenSkorrun, {.autoplay = true, .humanSeat = false}, 11, folder.Path());
    w.Step();
    const auto catalog = SpellCatalog::Load();
    EXPECT_EQ(catalog->IsBuiltIn(), c.builtIn);
    // One flag serves both cases: with Repulse's own file broken the spell is missing from the
    // catalog, while the built-in set brings it back.
    EXPECT_EQ(catalog->Find(SpellId::Repulse) != nullptr, c.builtIn);
    for (int i = 0; i < 4; ++i) {
      const SpellLoadout* loadout = w.Seat(i).Find<SpellLoadout>();
      ASSERT_NE(loadout->GetSpell(0), nullptr);
      for (int slot = 1; slot < 4; ++slot) EXPECT_NE(loadout->GetSpell(slot), nullptr) << "seat " << i << " slot " << slot;
    }
    int casts = 0;
    // Adds one for an accepted cast and nothing for a refused one, over all four seats together,
    // so the limit below is a total for the match and not a count for each bot.
    w.Round().GameplayAuthority()->SpellCastResolved().Subscribe([&](const SpellCastResult& r) { casts += r.Accepted; });
    ASSERT_TRUE(w.RunUntil(RoundState::MatchOver, 1500.0));
    EXPECT_GT(casts, 20);
  }
}

}  // namespace
}  // namespace game
