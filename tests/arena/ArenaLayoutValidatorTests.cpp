/*
 * Checks that ArenaLayoutValidator names the right rule for a broken arena or placement and
 * accepts the good one. A table of cases drives one parameterised test: each case edits a copy of
 * the good data or the placement, the arena is built from the result, and Check and Validate must
 * agree on the refusal. Separate tests cover a null arena, values on the limits, turned and
 * mirrored placements, and ValidateEveryPlacement, which reports the first placement that fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ArenaTestSupport.h"
#include "game/arena/ArenaLayoutValidator.h"

namespace {

using game::ArenaDefinitionData;
using game::ArenaLayout;
using game::ArenaLayoutRule;
using game::ArenaLayoutValidator;
using Rule = ArenaLayoutRule;

// NaN makes every ordered comparison false, so a rule written as "refuse if x <= 0" would let it
// through. The cases with it hold the rules to refusing what is not provably in range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One layout (id 1) of the given sockets, placed as given.
struct Placement {
  // The defaults describe a placement that passes on the good data, so a case that edits just the
  // data fails for that edit and not for its placement.
  std::int32_t layoutId = 1;
  std::int32_t rotation = 0;
  bool mirror = false;
};

// Replaces the sockets of the good arena and leaves a single layout, id 1, that uses them all in
// order. The old layouts have to go too, since they may index sockets that no longer exist. The
// layout keeps the default transform flags, which permit turns and mirroring.
ArenaDefinitionData WithSockets(std::vector<engine::Vec2> sockets) {
  ArenaDefinitionData data = arena_test::GoodArenaData();
  std::vector<std::int32_t> indexes;
  // The indexes are counted before the move below, after which the size of the source vector can't
  // be relied on.
  for (std::size_t i = 0; i < sockets.size(); ++i) indexes.push_back(static_cast<std::int32_t>(i));
  data.sockets = std::move(sockets);
  data.layouts = {ArenaLayout(1, indexes)};
  return data;
}

// One way to break the good arena, with the rule that must catch it. The name becomes part of the
// test's name, so it must stay unique even after punctuation is replaced.
struct RuleCase {
  const char* name;
  std::function<void(ArenaDefinitionData&, Placement&)> breakIt;
  Rule expected;
};

// Check reports a single rule, so a case must not trip another rule that is tested earlier. Values
// sit just past a limit for that reason: with radius 0.7, a pillar at 5.5 reaches 6.2 and sticks
// out of region 1, which ends at 6, while one at 4.5 reaches in to 3.8, past the inner edge at 4.
// The layout id cases spoil the second layout while layout 1 is asked for, which shows that ids
// are checked across the whole arena.
const RuleCase kRuleCases[] = {
    {"three regions", [](auto& d, auto&) { d.regionExtents = {4, 6, 9}; }, Rule::RegionCount},
    {"five regions", [](auto& d, auto&) { d.regionExtents = {4, 6, 9, 12, 15}; }, Rule::RegionCount},
    {"no layouts", [](auto& d, auto&) { d.layouts.clear(); }, Rule::NoLayouts},
    {"layout id 0", [](auto& d, auto&) { d.layouts[1] = ArenaLayout(0, {4, 2, 5}); }, Rule::LayoutIds},
    {"layout id twice", [](auto& d, auto&) { d.layouts[1] = ArenaLayout(1, {4, 2, 5}); }, Rule::LayoutIds},
    {"radius 0", [](auto& d, auto&) { d.obstacleRadius = 0.0f; }, Rule::ObstacleRadius},
    {"radius NaN", [](auto& d, auto&) { d.obstacleRadius = kNaN; }, Rule::ObstacleRadius},
    {"warning negative", [](auto& d, auto&) { d.warningSeconds = -1.0f; }, Rule::WarningSeconds},
    {"warning infinite", [](auto& d, auto&) { d.warningSeconds = kInf; }, Rule::WarningSeconds},
    {"inner extent exactly 3", [](auto& d, auto&) { d.regionExtents[0] = 3.0f; }, Rule::RegionExtent},
    {"extents not growing", [](auto& d, auto&) { d.regionExtents = {4, 6, 6, 12}; }, Rule::RegionExtent},
    {"extent NaN", [](auto& d, auto&) { d.regionExtents[2] = kNaN; }, Rule::RegionExtent},
    {"extent beyond the grid limit", [](auto& d, auto&) { d.regionExtents[3] = 1.0e6f; }, Rule::RegionExtent},
    {"warning as long as the intervals", [](auto& d, auto&) { d.warningSeconds = 20.0f; }, Rule::CollapseInterval},
    {"final region as short as the warning", [](auto& d, auto&) { d.finalRegionSeconds = 5.0f; }, Rule::CollapseInterval},
    {"interval infinite", [](auto& d, auto&) { d.collapseIntervals[1] = kInf; }, Rule::CollapseInterval},
    // A client refuses snapshots holding times this far out: the arena could never be played online.
    {"interval of 1e20 seconds", [](auto& d, auto&) { d.collapseIntervals[0] = 1.0e20f; }, Rule::CollapseInterval},
    {"final region beyond an hour", [](auto& d, auto&) { d.finalRegionSeconds = 3600.5f; }, Rule::CollapseInterval},
    {"too few intervals", [](auto& d, auto&) { d.collapseIntervals = {20, 20}; }, Rule::CollapseInterval},
    {"unknown layout id", [](auto&, auto& p) { p.layoutId = 99; }, Rule::UnknownLayout},
    {"rotation 4", [](auto&, auto& p) { p.rotation = 4; }, Rule::Rotation},
    {"rotation -1", [](auto&, auto& p) { p.rotation = -1; }, Rule::Rotation},
    {"two pillars", [](auto& d, auto&) { d.layouts[0] = ArenaLayout(1, {0, 1}); }, Rule::SocketCount},
    {"six pillars", [](auto& d, auto&) { d.layouts[0] = ArenaLayout(1, {0, 1, 2, 3, 4, 5}); }, Rule::SocketCount},
    {"turn not allowed",
     [](auto& d, auto& p) {
       // The two flags are turning, then mirroring. Mirroring stays allowed here, so the quarter
       // turn alone causes the refusal; rotation 1 is itself in range and passes the Rotation
       // rule.
       d.layouts[0] = ArenaLayout(1, {0, 1, 2, 3}, false, true);
       p.rotation = 1;
     },
     Rule::TransformNotAllowed},
    {"mirror not allowed",
     [](auto& d, auto& p) {
       d.layouts[0] = ArenaLayout(1, {0, 1, 2, 3}, true, false);
       p.mirror = true;
     },
     Rule::TransformNotAllowed},
    {"socket index negative", [](auto& d, auto&) { d.layouts[0] = ArenaLayout(1, {0, 1, -1}); }, Rule::SocketIndex},
    {"socket index past the end", [](auto& d, auto&) { d.layouts[0] = ArenaLayout(1, {0, 1, 6}); }, Rule::SocketIndex},
    {"same socket twice", [](auto& d, auto&) { d.layouts[0] = ArenaLayout(1, {0, 1, 0}); }, Rule::SocketIndex},
    {"pillar outside every region", [](auto& d, auto&) { d = WithSockets({{5, 0}, {0, 5}, {12.5f, 0}}); },
     Rule::PillarOutsideRegions},
    {"pillar NaN", [](auto& d, auto&) { d = WithSockets({{5, 0}, {0, 5}, {kNaN, 0}}); }, Rule::PillarOutsideRegions},
    {"pillar 2.5 from the centre", [](auto& d, auto&) { d = WithSockets({{2.5f, 0}, {0, 5}, {-5, 0}}); },
     Rule::PillarNearCentre},
    {"pillar sticks out of region 1", [](auto& d, auto&) { d = WithSockets({{5.5f, 0}, {0, 5}, {-5, 0}}); },
     Rule::PillarSticksOut},
    {"pillar reaches into region 0", [](auto& d, auto&) { d = WithSockets({{4.5f, 0}, {0, 5}, {-5, 0}}); },
     Rule::PillarReachesInward},
    {"pillars 2.9 apart", [](auto& d, auto&) { d = WithSockets({{5, 0}, {5, 2.9f}, {-5, 0}}); }, Rule::PillarSpacing},
    {"four-player set of three", [](auto& d, auto&) { d.fourPlayerSpawns.pop_back(); }, Rule::SpawnSetSize},
    {"empty two-player set", [](auto& d, auto&) { d.twoPlayerSpawns.clear(); }, Rule::SpawnSetSize},
    {"spawn 11.5 out on a 12 arena", [](auto& d, auto&) { d.fourPlayerSpawns[1] = {11.5f, 1.2f, 0}; },
     Rule::SpawnOutside},
    {"spawn NaN", [](auto& d, auto&) { d.twoPlayerSpawns[0].y = kNaN; }, Rule::SpawnOutside},
    {"spawn 2.5 from a pillar", [](auto& d, auto&) { d.fourPlayerSpawns[1] = {7.5f, 1.2f, 0}; }, Rule::SpawnClearance},
    {"spawns 5.9 apart", [](auto& d, auto&) { d.fourPlayerSpawns[1] = {-7.5f, 1.2f, -1.6f}; }, Rule::SpawnSpacing},
    {"spawn boxed in by five pillars",
     [](auto& d, auto&) {
       // Five pillars still pass the socket count, which refuses two and six. The nearest one to
       // the spawn is the diagonal one, at about 4.67, well beyond the 2.5 that the clearance case
       // refuses, so the spawn fails for its ways out and not for its distance.
       d = WithSockets({{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {3.3f, 3.3f}});
       d.twoPlayerSpawns[0] = {0, 1.2f, 0};
     },
     Rule::SpawnEscape},
    {"one spawn far closer to a pillar", [](auto& d, auto&) { d.twoPlayerSpawns[1] = {8.0f, 1.2f, 0}; },
     Rule::SpawnFairness},
    {"corner walled off",
     [](auto& d, auto&) {
       // The two corner pillars are about 3.04 apart, more than the 2.9 refused for spacing, and
       // reach 11.2 + 0.7 = 11.9, inside the arena's 12. They pass the rules for single pillars
       // and pairs, so what remains is the corner cut off behind them.
       d = WithSockets({{11.2f, 9.05f}, {9.05f, 11.2f}, {-5, 0}, {0, -5}});
     },
     Rule::UnreachablePocket},
};

class ArenaLayoutValidatorRules : public ::testing::TestWithParam<RuleCase> {};

// Applies the case before the arena is built, then asks for the refusal twice: through Check for
// the rule, and through Validate for the text. The two must not drift apart, as Validate's caller
// gets just the message.
TEST_P(ArenaLayoutValidatorRules, EachRuleRefusesItsCase) {
  ArenaDefinitionData data = arena_test::GoodArenaData();
  Placement placement;
  GetParam().breakIt(data, placement);
  const game::ArenaDefinition arena(data);

  const auto check = ArenaLayoutValidator::Check(&arena, placement.layoutId, placement.rotation, placement.mirror);
  EXPECT_FALSE(check.Valid);
  EXPECT_EQ(check.FailedRule, GetParam().expected) << "failed on " << game::ToString(check.FailedRule);
  // An unreachable pocket has a message of its own; the other rules in the table share the general
  // one.
  const auto expectedMessage = GetParam().expected == Rule::UnreachablePocket
                                   ? ArenaLayoutValidator::UnreachablePocketMessage
                                   : ArenaLayoutValidator::InvalidConfigurationMessage;
  EXPECT_EQ(check.Message, expectedMessage);

  std::string error;
  EXPECT_FALSE(ArenaLayoutValidator::Validate(&arena, placement.layoutId, placement.rotation, placement.mirror, error));
  EXPECT_EQ(error, expectedMessage);
}

INSTANTIATE_TEST_SUITE_P(Rules, ArenaLayoutValidatorRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) {
                           // GoogleTest doesn't accept spaces or punctuation in parameter names,
                           // so "rotation -1" becomes "rotation__1".
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(ArenaLayoutValidatorTests, MissingArenaGivesTheGeneralMessage) {
  // The old text shows that a failure overwrites the string instead of leaving or extending it.
  std::string error = "stale";
  EXPECT_FALSE(ArenaLayoutValidator::Validate(nullptr, 1, 0, false, error));
  EXPECT_EQ(error, "Invalid arena/layout configuration");
  EXPECT_EQ(ArenaLayoutValidator::Check(nullptr, 1, 0, false).FailedRule, Rule::MissingArena);
}

// Covers 2 layouts * 4 turns * 2 mirror states = 16 placements. The error starts out stale each
// time, so success has to empty it.
TEST(ArenaLayoutValidatorTests, GoodArenaPassesEveryPlacementAndClearsTheError) {
  const auto arena = arena_test::MakeArena(arena_test::GoodArenaData());
  for (std::int32_t layout : {1, 2}) {
    for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
      for (bool mirror : {false, true}) {
        std::string error = "stale";
        EXPECT_TRUE(ArenaLayoutValidator::Validate(arena.get(), layout, rotation, mirror, error))
            << "layout " << layout << " rotation " << rotation << " mirror " << mirror << ": "
            << game::ToString(ArenaLayoutValidator::Check(arena.get(), layout, rotation, mirror).FailedRule);
        EXPECT_TRUE(error.empty());
      }
    }
  }
  // The third argument, which receives the failing placement, may be left out.
  std::string error;
  EXPECT_TRUE(ArenaLayoutValidator::ValidateEveryPlacement(*arena, error));
}

TEST(ArenaLayoutValidatorTests, BoundaryPlacesThatMustPass) {
  // Pillar at (5, 0): 5.7 <= 6 and 4.3 >= 4; spawn exactly 11 out on a 12 arena.
  ArenaDefinitionData data = arena_test::GoodArenaData();
  // The table refuses 11.5 and this accepts 11.0, so the two tests hold the spawn limit between
  // them.
  data.fourPlayerSpawns[1] = {11.0f, 1.2f, 0.0f};
  const game::ArenaDefinition arena(data);
  const auto check = ArenaLayoutValidator::Check(&arena, 1, 0, false);
  EXPECT_TRUE(check.Valid) << game::ToString(check.FailedRule);
}

TEST(ArenaLayoutValidatorTests, RulesSeeThePlacementNotTheAuthoredSockets) {
  // The corner wall sits in the north-east only when placed as authored; a mirror moves it to
  // the north-west where it is still a wall, and the check stays the same for every turn.
  ArenaDefinitionData data = WithSockets({{11.2f, 9.05f}, {9.05f, 11.2f}, {-5, 0}, {0, -5}});
  const game::ArenaDefinition arena(data);
  // The arena is square, so each turn or mirror carries the walled corner onto another corner, and
  // the same rule must fail in all eight placements.
  for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
    for (bool mirror : {false, true}) {
      EXPECT_EQ(ArenaLayoutValidator::Check(&arena, 1, rotation, mirror).FailedRule, Rule::UnreachablePocket);
    }
  }
  // A spawn that a turned pillar lands on fails only for that turn: socket 5 at (0, -10.5) is
  // turned to (0, 10.5) by two quarter turns, 1.5 from the spawn point.
  ArenaDefinitionData turned = arena_test::GoodArenaData();
  turned.sockets[5] = {0.0f, -10.5f};
  // Unturned, the pillar is about 21 away on the opposite side. Socket 5 belongs to layout 2, so
  // layout 1 would not show the difference.
  turned.fourPlayerSpawns[3] = {1.5f, 1.2f, 10.5f};
  const game::ArenaDefinition turnedArena(turned);
  EXPECT_TRUE(ArenaLayoutValidator::Check(&turnedArena, 2, 0, false).Valid);
  EXPECT_EQ(ArenaLayoutValidator::Check(&turnedArena, 2, 2, false).FailedRule, Rule::SpawnClearance);
}

TEST(ArenaLayoutValidatorTests, EveryPlacementNamesTheFirstFailure) {
  ArenaDefinitionData data = arena_test::GoodArenaData();
  data.layouts[1] = ArenaLayout(2, {4, 2, 5}, true, true);
  // Socket 5 is at (10.5, 0), about 2.06 from this spawn and so under the refused 2.5.
  data.fourPlayerSpawns[3] = {10.0f, 1.2f, 2.0f};  // clear of layout 1, on top of socket 5 of layout 2
  const game::ArenaDefinition arena(data);
  std::string error;
  std::string where;
  EXPECT_FALSE(ArenaLayoutValidator::ValidateEveryPlacement(arena, error, &where));
  EXPECT_EQ(error, "Invalid arena/layout configuration");
  // Layout 1 passes in its placements, so the search gets as far as layout 2 and stops at its
  // first one.
  EXPECT_EQ(where, "arena 7 layout 2 rotation 0: SpawnClearance");
}

}  // namespace
