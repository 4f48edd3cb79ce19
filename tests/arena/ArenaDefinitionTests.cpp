/*
 * Checks the read-only arena definition: how sockets are turned and mirrored, which spawn set,
 * region and interval a query picks, and what the JSON reader accepts. The query tests build
 * ArenaDefinition directly from data, while the JSON tests go through FromJson, which returns
 * either a definition or nothing plus a reason. Queries with a bad index must answer with an empty
 * value, -1, 0 or NaN and never read out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ArenaTestSupport.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/VoidTheme.h"

namespace {

using game::ArenaDefinition;
using game::ArenaDefinitionData;
using game::ArenaLayout;

TEST(ArenaDefinitionTests, ResolveSocketMirrorsThenTurns) {
  ArenaDefinitionData data;
  data.sockets = {{2.0f, 1.0f}};
  const ArenaDefinition arena(data);
  // Mirroring negates x, then each quarter turn takes (x, y) to (-y, x). For rotation 1 with
  // mirror, (2, 1) becomes (-2, 1) and then (-1, -2); turning first would give (1, 2). Rotations
  // wrap around in fours, so 5 acts as 1 and -1 as 3.
  const ArenaLayout layout(1, {0});
  struct Case {
    int rotation;
    bool mirror;
    engine::Vec2 expected;
  } cases[] = {
      {0, false, {2, 1}}, {1, false, {-1, 2}}, {2, false, {-2, -1}}, {3, false, {1, -2}},
      {0, true, {-2, 1}}, {1, true, {-1, -2}}, {5, false, {-1, 2}},  {-1, false, {1, -2}},
  };
  for (const Case& c : cases) {
    const auto p = arena.ResolveSocket(layout, 0, c.rotation, c.mirror);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, c.expected) << "rotation " << c.rotation << " mirror " << c.mirror;
  }
}

TEST(ArenaDefinitionTests, IndexQueriesAreBoundsChecked) {
  const ArenaDefinition arena(arena_test::GoodArenaData());
  const ArenaLayout& layout = *arena.Layout(0);
  EXPECT_FALSE(arena.Layout(-1));
  EXPECT_FALSE(arena.Layout(2));
  EXPECT_EQ(layout.Socket(4), -1);
  EXPECT_EQ(layout.Socket(-1), -1);
  EXPECT_FALSE(arena.Socket(6));
  EXPECT_FALSE(arena.Socket(-1));
  EXPECT_FALSE(arena.ResolveSocket(layout, 4, 0, false));
  // Index 1 exists in this layout but names socket 99, which the arena lacks, so both the index
  // and the socket it leads to need checking.
  EXPECT_FALSE(arena.ResolveSocket(ArenaLayout(9, {0, 99}), 1, 0, false));
  EXPECT_FALSE(arena.Spawn(4, 4));
  EXPECT_FALSE(arena.Spawn(2, -1));
  EXPECT_FALSE(arena.Spawn(2, 2));
  EXPECT_EQ(arena.Extent(4), 0.0f);
  EXPECT_EQ(arena.Extent(-1), 0.0f);
  // NaN compares unequal to everything, itself included, so this result has to be tested with
  // isnan.
  EXPECT_TRUE(std::isnan(arena.Interval(7)));
  EXPECT_FALSE(arena.ResolveLayout(0));
}

TEST(ArenaDefinitionTests, SpawnSetsByPlayerCount) {
  // The sets differ at the seats queried: seat 1 stands at z 7.5 for two players and at z -7.5 for
  // three, so reading the wrong set would show.
  const ArenaDefinition arena(arena_test::GoodArenaData());
  EXPECT_EQ(*arena.Spawn(2, 1), engine::Vec3(7.5f, 1.2f, 7.5f));
  EXPECT_EQ(*arena.Spawn(3, 1), engine::Vec3(7.5f, 1.2f, -7.5f));
  EXPECT_EQ(*arena.Spawn(4, 2), engine::Vec3(-7.5f, 1.2f, 7.5f));
  // Any other count uses the four-player set.
  EXPECT_EQ(*arena.Spawn(1, 2), engine::Vec3(-7.5f, 1.2f, 7.5f));
  EXPECT_EQ(*arena.Spawn(6, 3), engine::Vec3(7.5f, 1.2f, 7.5f));
}

TEST(ArenaDefinitionTests, RegionAtAndIntervals) {
  const ArenaDefinition arena(ArenaDefinitionData{});
  // Regions are square rings measured by the larger of |x| and |z|. The corner (12, -12) is almost
  // 17 from the centre and still in region 3. An edge belongs to the inner region: 4 is in region
  // 0 and 4.01 in region 1.
  EXPECT_EQ(arena.RegionAt({4.0f, 0.0f}), 0);
  EXPECT_EQ(arena.RegionAt({4.01f, 0.0f}), 1);
  EXPECT_EQ(arena.RegionAt({0.0f, -8.0f}), 2);
  EXPECT_EQ(arena.RegionAt({12.0f, -12.0f}), 3);
  EXPECT_EQ(arena.RegionAt({12.5f, 0.0f}), -1);
  EXPECT_EQ(arena.RegionAt({std::numeric_limits<float>::quiet_NaN(), 0.0f}), -1);
  EXPECT_EQ(arena.Interval(0), 20.0f);
  EXPECT_EQ(arena.Interval(3), 20.0f);
  ArenaDefinitionData data;
  data.finalRegionSeconds = 33.0f;
  // The three intervals serve regions' collapses 0 to 2, and index 3 reads finalRegionSeconds.
  data.collapseIntervals = {11.0f, 12.0f, 13.0f};
  const ArenaDefinition timed(data);
  EXPECT_EQ(timed.Interval(0), 11.0f);
  EXPECT_EQ(timed.Interval(2), 13.0f);
  EXPECT_EQ(timed.Interval(3), 33.0f);
}

TEST(ArenaDefinitionTests, DefaultsAndTheme) {
  const ArenaDefinition arena(ArenaDefinitionData{});
  EXPECT_EQ(arena.RegionCount(), 4);
  EXPECT_EQ(arena.WarningSeconds(), 5.0f);
  EXPECT_EQ(arena.ObstacleRadius(), 0.7f);
  EXPECT_EQ(arena.Theme(), game::VoidTheme::Orvelle);
  EXPECT_EQ(arena.ThemeDefinition().warningColor, glm::vec4(1.0f, 0.45f, 0.12f, 1.0f));
}

TEST(VoidThemeTests, NamesRoundTrip) {
  // The bound covers theme values 0 to 4 and has to grow with the enum, or a new theme goes
  // untested.
  for (int i = 0; i < 5; ++i) {
    const auto theme = static_cast<game::VoidTheme>(i);
    EXPECT_EQ(game::TryParseVoidTheme(game::ToString(theme)), theme);
  }
  EXPECT_STREQ(game::ToString(game::VoidTheme::Vacuum), "Vacuum");
  // An unknown value still gets a printable name, whereas parsing an unknown name gives nothing.
  EXPECT_STREQ(game::ToString(static_cast<game::VoidTheme>(42)), "Orvelle");
  EXPECT_FALSE(game::TryParseVoidTheme("lava"));
}

// Authored JSON: wrong shapes and broken ids are refused with a reason.
TEST(ArenaDefinitionJsonTests, ParsesAFullDefinition) {
  arena_test::QuietWorld world;
  // The three- and four-player spawns are left out and the layout has just two sockets, yet
  // parsing succeeds: FromJson checks shape and ids, and the rules of play are left to
  // ArenaLayoutValidator.
  const auto doc = nlohmann::json::parse(R"({
    "arenaId": 55, "displayName": "Glass Steps",
    "voidTheme": { "theme": "Storm", "warningColor": [1, 1, 0, 1] },
    "regionExtents": [4, 6.5, 9, 12], "collapseIntervals": [15, 16, 17], "finalRegionSeconds": 25,
    "warningSeconds": 4, "obstacleRadius": 0.6,
    "sockets": [[5, 0], [0, 5.5]],
    "layouts": [{ "id": 3, "sockets": [0, 1], "allowMirror": false }],
    "twoPlayerSpawns": [[-7, 1.2, -7], [7, 1.2, 7]]
  })");
  std::string error;
  const auto arena = ArenaDefinition::FromJson(doc, error);
  ASSERT_TRUE(arena) << error;
  EXPECT_EQ(arena->ArenaId(), 55);
  EXPECT_EQ(arena->DisplayName(), "Glass Steps");
  EXPECT_EQ(arena->Theme(), game::VoidTheme::Storm);
  EXPECT_EQ(arena->ThemeDefinition().warningColor, glm::vec4(1, 1, 0, 1));
  EXPECT_EQ(arena->Extent(1), 6.5f);
  EXPECT_EQ(arena->Interval(3), 25.0f);
  EXPECT_EQ(arena->WarningSeconds(), 4.0f);
  EXPECT_EQ(*arena->Socket(1), engine::Vec2(0.0f, 5.5f));
  ASSERT_EQ(arena->LayoutCount(), 1);
  EXPECT_EQ(arena->Layout(0)->Id(), 3);
  // "allowRotation" is absent from the document, so this is its default.
  EXPECT_TRUE(arena->Layout(0)->AllowRotation());
  EXPECT_FALSE(arena->Layout(0)->AllowMirror());
  EXPECT_EQ(*arena->Spawn(2, 1), engine::Vec3(7, 1.2f, 7));
}

TEST(ArenaDefinitionJsonTests, RefusesBadData) {
  arena_test::QuietWorld world;
  // Each text is well-formed JSON, so the refusal comes from FromJson and not from the parser.
  // 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits. The other cases cover
  // missing, zero or repeated ids, misspelt fields, wrong types and lengths, and unknown themes.
  const char* bad[] = {
      R"([1, 2])",
      R"({ "displayName": "no id" })",
      R"({ "arenaId": 0 })",
      R"({ "arenaId": 4294967296 })",
      R"({ "arenaId": 1.5 })",
      R"({ "arenaId": 1, "regionExtent": [4, 6, 9, 12] })",
      R"({ "arenaId": 1, "regionExtents": [4, "6", 9, 12] })",
      R"({ "arenaId": 1, "sockets": [[5, 0, 1]] })",
      R"({ "arenaId": 1, "twoPlayerSpawns": [[1, 2]] })",
      R"({ "arenaId": 1, "layouts": [{ "sockets": [0, 1, 2] }] })",
      R"({ "arenaId": 1, "layouts": [{ "id": 0, "sockets": [0, 1, 2] }] })",
      R"({ "arenaId": 1, "layouts": [{ "id": 2, "sockets": [0] }, { "id": 2, "sockets": [1] }] })",
      R"({ "arenaId": 1, "layouts": [{ "id": 2, "allowRotation": 1 }] })",
      R"({ "arenaId": 1, "voidTheme": { "theme": "Fog" } })",
      R"({ "arenaId": 1, "voidTheme": "Arenas/Themes/DoesNotExist" })",
      R"({ "arenaId": 1, "voidTheme": 3 })",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ArenaDefinition::FromJson(nlohmann::json::parse(text), error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
