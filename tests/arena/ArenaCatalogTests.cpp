/*
 * Exercises the arena catalog on three kinds of input: the shipped resources, documents registered
 * in memory with deliberate faults, and definitions handed straight to the constructor.
 * ArenaCatalog::Load takes no argument and works on the world currently in scope, so a load test
 * creates its QuietWorld and registers its documents before the first load. The same world
 * collects the logged errors that the fault tests look through. The shipped catalog is also played
 * through ArenaGameplayState and the snapshot wire format, so that authored data is checked
 * against the code that uses it. The last tests cover the choice of an arena by id, by random draw
 * and by the pending selection kept in each world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ArenaTestSupport.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaCatalogCache.h"
#include "game/arena/ArenaGameplayState.h"
#include "game/arena/ArenaLayoutValidator.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/ArenaSnapshotWire.h"

namespace {

namespace fs = std::filesystem;
using game::ArenaCatalog;
using game::ArenaLayoutValidator;

// An inline arena that passes every rule; `patch` is merged over it.
nlohmann::json InlineArena(int id, nlohmann::json patch = nlohmann::json::object()) {
  nlohmann::json arena = {
      {"arenaId", id},
      {"displayName", "Inline " + std::to_string(id)},
      {"sockets", {{5, 0}, {0, 5}, {-5, 0}, {0, -5}}},
      {"layouts", {{{"id", 1}, {"sockets", {0, 1, 2, 3}}}}},
      {"twoPlayerSpawns", {{-7.5, 1.2, -7.5}, {7.5, 1.2, 7.5}}},
      {"threePlayerSpawns", {{-7.5, 1.2, -7.5}, {7.5, 1.2, -7.5}, {7.5, 1.2, 7.5}}},
      {"fourPlayerSpawns", {{-7.5, 1.2, -7.5}, {7.5, 1.2, -7.5}, {-7.5, 1.2, 7.5}, {7.5, 1.2, 7.5}}},
  };
  // JSON merge patch joins objects key by key but replaces arrays whole. A patch with "layouts"
  // therefore takes the place of the one layout above instead of adding to it, and a misspelt key
  // in a patch lands beside the good fields.
  arena.merge_patch(patch);
  return arena;
}

// The process id keeps test processes that run at the same time apart. Calls within one process
// share a directory, because create_directories accepts one that is already there. The tests
// register their documents in memory and write no files here.
fs::path EmptyResourcesDir() {
  const auto dir = fs::temp_directory_path() / ("orvelle-arena-empty-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The shipped catalog.

class ShippedArenaCatalog : public ::testing::Test {
 protected:
  // gtest constructs a new fixture for each test, so each one loads the shipped catalog in a world
  // of its own with an empty error list.
  ShippedArenaCatalog() : world(ORVELLE_TEST_RESOURCES_DIR) {}
  arena_test::QuietWorld world;
};

TEST_F(ShippedArenaCatalog, LoadsCleanlyWithEveryArenaValidInEveryPlacement) {
  const auto catalog = ArenaCatalog::Load();
  // The streamed message is evaluated only when the expectation fails, so front() is not reached
  // while the list is empty.
  EXPECT_TRUE(world.errors.empty()) << world.errors.front();
  ASSERT_GE(catalog->Count(), 3);
  std::set<std::int32_t> ids;
  std::set<game::VoidTheme> themes;
  for (int i = 0; i < catalog->Count(); ++i) {
    const auto arena = catalog->At(i);
    ASSERT_TRUE(arena);
    SCOPED_TRACE(arena->DisplayName());
    // Id 0 stands for no choice in ArenaSelection and resolves to nothing. The built-in id marks
    // the fallback arena, and a shipped arena using it could not be told from a failed load.
    EXPECT_NE(arena->ArenaId(), 0);
    EXPECT_NE(arena->ArenaId(), ArenaCatalog::BuiltInArenaId);
    // insert() reports false in `second` when the id is already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(ids.insert(arena->ArenaId()).second);
    EXPECT_FALSE(arena->DisplayName().empty());
    EXPECT_TRUE(arena->Data().voidTheme) << "theme asset missing";
    themes.insert(arena->Theme());
    std::set<std::int32_t> layoutIds;
    for (int l = 0; l < arena->LayoutCount(); ++l) {
      EXPECT_NE(arena->Layout(l)->Id(), 0);
      EXPECT_TRUE(layoutIds.insert(arena->Layout(l)->Id()).second);
    }
    // A new round leaves out the previous round's layout when it has another to take, so two
    // layouts are the least that make consecutive rounds differ.
    EXPECT_GE(arena->LayoutCount(), 2) << "rounds could not vary";
    std::string error;
    std::string where;
    // The call runs before the message is built, so `where` is already filled in when a failure
    // prints it.
    EXPECT_TRUE(ArenaLayoutValidator::ValidateEveryPlacement(*arena, error, &where)) << where;
  }
  EXPECT_GE(themes.size(), 3u);
}

TEST_F(ShippedArenaCatalog, FixedPlatformIsAuthoredAndValid) {
  const auto catalog = ArenaCatalog::Load();
  const auto& fixed = catalog->FixedArena();
  EXPECT_EQ(fixed.displayName, "Convergence");
  EXPECT_TRUE(fixed.voidTheme);
  std::string error;
  EXPECT_TRUE(fixed.Validate(error)) << error;
  // Seats count from 0: seat 3 is the last of four and seat 4 is past the end.
  EXPECT_TRUE(fixed.Spawn(4, 3));
  EXPECT_FALSE(fixed.Spawn(4, 4));
}

// Bots go for the nearest opponent, the earlier seat on a tie: four spawns on a square would
// have two seats targeted by two bots each from the start. Each spawn's nearest other spawn is
// clearly nearer than the rest and the choice is mutual, so a match opens with two fair duels.
TEST_F(ShippedArenaCatalog, FourPlayerSpawnsOpenWithTwoMutualDuels) {
  const auto catalog = ArenaCatalog::Load();
  std::vector<std::pair<std::string, std::vector<engine::Vec3>>> sets;
  std::vector<engine::Vec3> fixed;
  for (int seat = 0; seat < 4; ++seat) fixed.push_back(*catalog->FixedArena().Spawn(4, seat));
  sets.emplace_back(catalog->FixedArena().displayName, fixed);
  for (int i = 0; i < catalog->Count(); ++i) {
    std::vector<engine::Vec3> spawns;
    for (int seat = 0; seat < 4; ++seat) spawns.push_back(*catalog->At(i)->Spawn(4, seat));
    sets.emplace_back(catalog->At(i)->DisplayName(), spawns);
  }
  for (const auto& [name, spawns] : sets) {
    SCOPED_TRACE(name);
    std::array<int, 4> nearest{};
    for (int a = 0; a < 4; ++a) {
      // Pairs sort by distance first and seat second, so equal distances put the earlier seat in
      // front, the same tie rule the bots follow.
      std::vector<std::pair<float, int>> others;
      for (int b = 0; b < 4; ++b) {
        if (b != a) others.emplace_back(glm::length(spawns[a] - spawns[b]), b);
      }
      std::sort(others.begin(), others.end());
      // Spawns on the corners of a square of side 15 would fail here: the two nearest opponents
      // are both 15 away, a gap of 0 where more than 0.5 is needed.
      EXPECT_GT(others[1].first - others[0].first, 0.5f) << "seat " << a << " has no clear nearest opponent";
      nearest[static_cast<std::size_t>(a)] = others[0].second;
    }
    // Following the choice twice must lead back to the start. {1, 0, 3, 2} passes as two pairs;
    // with {1, 0, 0, 2}, seat 2 goes to 0 and then to 1, so it fails.
    for (int a = 0; a < 4; ++a) EXPECT_EQ(nearest[static_cast<std::size_t>(nearest[static_cast<std::size_t>(a)])], a);
  }
}

TEST_F(ShippedArenaCatalog, WholeMatchesRunOnEveryArena) {
  const auto catalog = ArenaCatalog::Load();
  // The fixed seed gives the same layouts, turns and mirrors on each run, so a failure can be
  // repeated.
  engine::Random random(1234u);
  const game::ArenaRandomRange range = [&](int min, int max) { return random.Int(min, max); };
  for (int i = 0; i < catalog->Count(); ++i) {
    game::ArenaGameplayState model;
    model.BeginMatch(catalog->At(i));
    // One model plays all twelve rounds of a match, which also exercises the rule against
    // repeating a layout. Each round's clock starts 1000 s after the last one, beyond the 200 s
    // that are ticked.
    for (int round = 1; round <= 12; ++round) {
      ASSERT_NO_THROW(model.BeginRound(round, range));
      model.StartCombat(round * 1000.0);
      int changes = 0;
      // A tick makes at most one transition, so the true results can simply be counted. With
      // intervals of 20 s the last region goes about 80 s in, which leaves ample room within the
      // 200 s.
      for (double t = round * 1000.0; t < round * 1000.0 + 200.0; t += 0.02) changes += model.Tick(t) ? 1 : 0;
      EXPECT_EQ(changes, 8);  // four warnings, four collapses
      EXPECT_EQ(model.Snapshot().SafeRegionMask, 0);
      // Every snapshot the authority makes is one a client accepts.
      game::ArenaSnapshot received;
      // This must be an ASSERT, because the next step resolves the decoded snapshot against the
      // catalog.
      ASSERT_TRUE(game::ArenaSnapshotWire::TryDecode(game::ArenaSnapshotWire::Encode(model.Snapshot()), received));
      std::shared_ptr<const game::ArenaDefinition> arena;
      EXPECT_TRUE(catalog->TryResolveSnapshot(received, arena));
    }
  }
}

// Loading faults.

TEST(ArenaCatalogLoadTests, MissingCatalogFallsBackToTheBuiltInArena) {
  // Nothing is registered and the directory holds no documents, so the load finds no catalog at
  // all.
  arena_test::QuietWorld world(EmptyResourcesDir().string());
  const auto catalog = ArenaCatalog::Load();
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->Count(), 1);
  EXPECT_EQ(catalog->At(0)->ArenaId(), ArenaCatalog::BuiltInArenaId);
  EXPECT_TRUE(world.LoggedErrorContaining("ArenaCatalog is missing"));
  std::string error;
  EXPECT_TRUE(ArenaLayoutValidator::ValidateEveryPlacement(*catalog->At(0), error));
  EXPECT_TRUE(catalog->FixedArena().Validate(error));
  // There is no wanted id and no random source here, yet the one arena must still be returned.
  EXPECT_EQ(catalog->Select(0, nullptr), catalog->At(0));
}

TEST(ArenaCatalogLoadTests, EmptyOrMalformedCatalogsFallBack) {
  // In order: no "arenas" key, an empty list, a value that is no list, a name with no document
  // behind it, a misspelt key, and an array where an object belongs.
  const nlohmann::json docs[] = {
      nlohmann::json::object(),
      {{"arenas", nlohmann::json::array()}},
      {{"arenas", 5}},
      {{"arenas", {"Arenas/Nowhere"}}},
      {{"arena", nlohmann::json::array()}},
      nlohmann::json::array(),
  };
  for (const auto& doc : docs) {
    // A world per document keeps a catalog or an error from one case out of the next.
    arena_test::QuietWorld world(EmptyResourcesDir().string());
    world.World().GetResources().Register("ArenaCatalog", doc);
    const auto catalog = ArenaCatalog::Load();
    ASSERT_EQ(catalog->Count(), 1) << doc.dump();
    EXPECT_EQ(catalog->At(0)->ArenaId(), ArenaCatalog::BuiltInArenaId);
    EXPECT_FALSE(world.errors.empty());
  }
}

TEST(ArenaCatalogLoadTests, BrokenEntriesAreLeftOutAndTheRestKept) {
  arena_test::QuietWorld world(EmptyResourcesDir().string());
  auto& resources = world.World().GetResources();
  resources.Register("Arenas/Named", InlineArena(30));
  // From here on each entry breaks one rule: a repeated layout id, layout id 0, two spawns in the
  // four-player set, arena id 0, and a field name the reader does not know. Each has its own arena
  // id, so that the duplicate check cannot be what drops it.
  const nlohmann::json duplicateLayouts = InlineArena(
      11, {{"layouts", {{{"id", 1}, {"sockets", {0, 1, 2}}}, {{"id", 1}, {"sockets", {1, 2, 3}}}}}});
  const nlohmann::json zeroLayout = InlineArena(12, {{"layouts", {{{"id", 0}, {"sockets", {0, 1, 2}}}}}});
  const nlohmann::json shortSpawns = InlineArena(13, {{"fourPlayerSpawns", {{-7.5, 1.2, -7.5}, {7.5, 1.2, 7.5}}}});
  const nlohmann::json zeroArena = InlineArena(0);
  const nlohmann::json typo = InlineArena(14, {{"obstacleRadious", 0.5}});
  // Objects are arenas written in place and strings name other documents; the 17 is neither. Of
  // the ten entries, one arena with id 10 and the named arena 30 survive, in list order.
  resources.Register("ArenaCatalog",
                     {{"arenas",
                       {InlineArena(10), duplicateLayouts, zeroLayout, shortSpawns, zeroArena, typo, InlineArena(10),
                        "Arenas/Named", "Arenas/Missing", 17}}});

  const auto catalog = ArenaCatalog::Load();
  ASSERT_EQ(catalog->Count(), 2);
  EXPECT_EQ(catalog->At(0)->ArenaId(), 10);
  EXPECT_EQ(catalog->At(1)->ArenaId(), 30);
  EXPECT_TRUE(world.LoggedErrorContaining("layout id 1 is used twice"));
  EXPECT_TRUE(world.LoggedErrorContaining("layout id 0 is reserved"));
  EXPECT_TRUE(world.LoggedErrorContaining("SpawnSetSize"));
  EXPECT_TRUE(world.LoggedErrorContaining("non-zero \"arenaId\""));
  EXPECT_TRUE(world.LoggedErrorContaining("unknown field \"obstacleRadious\""));
  EXPECT_TRUE(world.LoggedErrorContaining("arena id 10 is used twice"));
  EXPECT_TRUE(world.LoggedErrorContaining("Arenas/Missing"));
}

TEST(ArenaCatalogLoadTests, BadFixedArenaFallsBackToTheBuiltInPlatform) {
  arena_test::QuietWorld world(EmptyResourcesDir().string());
  // The platform fails for having two spawns in its four-player set. The directory is empty, so
  // the name "Convergence" expected below can come only from the built-in data.
  world.World().GetResources().Register(
      "ArenaCatalog",
      {{"fixedArena", {{"displayName", "Cramped"}, {"fourPlayerSpawns", {{0, 1.2, 0}, {1, 1.2, 0}}}}},
       {"arenas", {InlineArena(10)}}});
  const auto catalog = ArenaCatalog::Load();
  EXPECT_EQ(catalog->FixedArena().displayName, "Convergence");
  EXPECT_TRUE(world.LoggedErrorContaining("Cramped"));
}

// Each world reads and validates its catalog once: later loads touch no document and log
// nothing again; another world builds its own and hears its own left-outs; a newly registered
// catalog document is built afresh.
TEST(ArenaCatalogLoadTests, EachWorldReadsAndValidatesItsCatalogOnce) {
  const nlohmann::json catalogDoc = {{"arenas", {InlineArena(40), InlineArena(0), "Arenas/Shared"}}};
  // The world ends when the lambda returns, while the catalog lives on through `out` for the
  // comparisons below. A failed ASSERT in here leaves the lambda, not the whole test.
  auto loadIn = [&](int sharedId, std::shared_ptr<const ArenaCatalog>& out) {
    arena_test::QuietWorld world(EmptyResourcesDir().string());
    engine::Resources& resources = world.World().GetResources();
    resources.Register("Arenas/Shared", InlineArena(sharedId));
    resources.Register("ArenaCatalog", catalogDoc);
    out = ArenaCatalog::Load();
    // The count after the first load is the baseline: any further document request by the repeated
    // loads would raise it.
    const std::size_t readsAfterFirst = resources.DocumentRequests();
    EXPECT_GE(readsAfterFirst, 2u) << "the catalog and the arena it names";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ArenaCatalog::Load(), out) << "one catalog per world";
    EXPECT_EQ(resources.DocumentRequests(), readsAfterFirst) << "later loads read nothing";
    EXPECT_TRUE(world.LoggedErrorContaining("non-zero \"arenaId\""));
    // The arena with id 0 is the single faulty entry, so one error is expected even after four
    // loads.
    EXPECT_EQ(world.errors.size(), 1u) << "logged once per world";

    // Registering under the same name replaces the document, and the catalog already built must
    // not hide the new one.
    resources.Register("ArenaCatalog", {{"arenas", {InlineArena(43)}}});
    const auto replaced = ArenaCatalog::Load();
    ASSERT_EQ(replaced->Count(), 1);
    EXPECT_EQ(replaced->At(0)->ArenaId(), 43) << "a new catalog document is read afresh";
  };
  std::shared_ptr<const ArenaCatalog> first, second, edited;
  // The same shared id twice and then a different one: a catalog carried over from an earlier
  // world would still hold 41 in the third.
  loadIn(41, first);
  loadIn(41, second);
  loadIn(42, edited);
  // The arena with id 0 is left out, which moves the shared arena from third in the document to
  // index 1.
  ASSERT_EQ(first->Count(), 2);
  EXPECT_EQ(second->At(1)->ArenaId(), 41);
  ASSERT_EQ(edited->Count(), 2);
  EXPECT_EQ(edited->At(1)->ArenaId(), 42) << "each world reads its own documents";
}

// The room screen asks the cache with its world by name, from outside that world's scope.
TEST(ArenaCatalogLoadTests, TheCacheLoadsForTheWorldItIsGiven) {
  arena_test::QuietWorld world(EmptyResourcesDir().string());
  world.World().GetResources().Register("Arenas/Shared", InlineArena(44));
  world.World().GetResources().Register("ArenaCatalog", {{"arenas", {"Arenas/Shared"}}});
  arena_test::QuietWorld other(EmptyResourcesDir().string());
  std::shared_ptr<const ArenaCatalog> catalog;
  {
    // `other` has no catalog document, so a load that followed the scope instead of the argument
    // would return the built-in arena, not 44.
    engine::World::Scope scope(other.World());
    catalog = game::ArenaCatalogCache::Load(world.World());
  }
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->Count(), 1);
  EXPECT_EQ(catalog->At(0)->ArenaId(), 44);
  EXPECT_EQ(game::ArenaCatalogCache::Load(world.World()), catalog);
}

// Queries.

TEST(ArenaCatalogQueryTests, ResolveAndSelect) {
  ArenaCatalog catalog({arena_test::MakeArena([] {
                          auto d = arena_test::GoodArenaData();
                          d.arenaId = 21;
                          return d;
                        }()),
                        nullptr,
                        arena_test::MakeArena([] {
                          auto d = arena_test::GoodArenaData();
                          d.arenaId = 22;
                          return d;
                        }())},
                       nullptr);
  ASSERT_EQ(catalog.Count(), 2);  // the null entry is dropped
  EXPECT_EQ(catalog.Resolve(22)->ArenaId(), 22);
  EXPECT_FALSE(catalog.Resolve(0));
  EXPECT_FALSE(catalog.Resolve(23));
  EXPECT_FALSE(catalog.At(2));

  arena_test::ScriptedRandom random;
  EXPECT_EQ(catalog.Select(21, random.Source())->ArenaId(), 21);
  // A known id is taken without a draw, so the random source must not have been called.
  EXPECT_TRUE(random.calls.empty());
  random.values = {1};
  // Id 99 is unknown, so an index is drawn from [0, 2); the scripted 1 picks the second arena, 22.
  EXPECT_EQ(catalog.Select(99, random.Source())->ArenaId(), 22);
  EXPECT_EQ(random.calls.back(), std::make_pair(0, 2));
  random.values = {7};  // a misbehaving source still yields an arena
  EXPECT_TRUE(catalog.Select(0, random.Source()));
  EXPECT_FALSE(ArenaCatalog().Select(21, random.Source()));
}

// Consume hands out the pending id and sets it back to 0, which means no choice, so one selection
// of 102 serves a single match.
TEST(ArenaSelectionTests, ConsumeTakesThePendingChoiceOnce) {
  arena_test::QuietWorld world;
  EXPECT_EQ(game::ArenaSelection::Pending(), 0);
  game::ArenaSelection::Select(102);
  EXPECT_EQ(game::ArenaSelection::Pending(), 102);
  EXPECT_EQ(game::ArenaSelection::Consume(), 102);
  EXPECT_EQ(game::ArenaSelection::Consume(), 0);

  arena_test::QuietWorld other;  // every world keeps its own choice
  game::ArenaSelection::Select(5);
  {
    // `other`, created last, is the current world. The scope switches back to the first one, whose
    // choice was consumed, and its end makes `other` current again.
    engine::World::Scope scope(world.World());
    EXPECT_EQ(game::ArenaSelection::Pending(), 0);
  }
  EXPECT_EQ(game::ArenaSelection::Pending(), 5);
}

}  // namespace
