/*
 * Follows an arena snapshot from a sender's fields to a receiver's decision. ArenaSnapshotWire
 * encodes it into a fixed run of bytes and TryDecode refuses malformed input, while
 * ArenaCatalog::TryResolveSnapshot then judges whether the decoded values describe a possible
 * state of a known arena. The tests keep these two stages apart, since bytes can decode well and
 * still be refused by the catalog. The last test runs both stages over corrupted messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ArenaTestSupport.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaSnapshot.h"
#include "game/arena/ArenaSnapshotWire.h"

namespace {

using game::ArenaSnapshot;
using game::ArenaSnapshotWire;

// The arena id need not exist in any catalog, because encoding and decoding don't look it up.
ArenaSnapshot Sample() {
  ArenaSnapshot s;
  s.ArenaId = 101;
  s.LayoutId = 3;
  s.Rotation = 2;
  s.Phase = 1;
  s.SafeRegionMask = 7;
  s.WarningRegion = 2;
  s.Round = 4;
  s.Mirror = true;
  s.WarningStartedAt = 115.5;
  s.CollapseAt = 120.5;
  return s;
}

TEST(ArenaSnapshotWireTests, GoldenBytes) {
  // Fixes the layout peers must agree on: 45 bytes, little-endian, without padding. Mirror takes
  // one byte at offset 12, before Phase, so what follows is not aligned to four. Moving a field
  // breaks this test even where a round trip would still succeed.
  const ArenaSnapshotWire::Bytes expected{
      0x65, 0x00, 0x00, 0x00,                          // ArenaId 101
      0x03, 0x00, 0x00, 0x00,                          // LayoutId 3
      0x02, 0x00, 0x00, 0x00,                          // Rotation 2
      0x01,                                            // Mirror
      0x01, 0x00, 0x00, 0x00,                          // Phase 1
      0x07, 0x00, 0x00, 0x00,                          // SafeRegionMask 7
      0x02, 0x00, 0x00, 0x00,                          // WarningRegion 2
      0x04, 0x00, 0x00, 0x00,                          // Round 4
      0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x5C, 0x40,  // WarningStartedAt 115.5
      0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x5E, 0x40,  // CollapseAt 120.5
  };
  EXPECT_EQ(ArenaSnapshotWire::Encode(Sample()), expected);

  ArenaSnapshot calm = Sample();
  calm.WarningRegion = -1;
  calm.Mirror = false;
  const auto bytes = ArenaSnapshotWire::Encode(calm);
  EXPECT_EQ(bytes[12], 0x00);
  // WarningRegion fills offsets 21 to 24, and -1 in two's complement is four 0xFF bytes.
  for (int i = 21; i < 25; ++i) EXPECT_EQ(bytes[static_cast<std::size_t>(i)], 0xFF);
}

TEST(ArenaSnapshotWireTests, RoundTripKeepsEveryField) {
  ArenaSnapshot s = Sample();
  // The smallest 32-bit value is written as a subtraction because 2147483648 doesn't fit an int
  // before the minus is applied.
  s.ArenaId = -2147483647 - 1;
  s.Round = 2147483647;
  s.WarningStartedAt = -0.125;
  // Decoding asks just for finite times, so 1e300 must survive here; the catalog is what refuses
  // it as implausible.
  s.CollapseAt = 1.0e300;
  ArenaSnapshot back;
  ASSERT_TRUE(ArenaSnapshotWire::TryDecode(ArenaSnapshotWire::Encode(s), back));
  EXPECT_EQ(back, s);
}

TEST(ArenaSnapshotWireTests, MalformedBytesAreRefusedAndLeaveTheTargetAlone) {
  const auto good = ArenaSnapshotWire::Encode(Sample());
  std::vector<std::uint8_t> shortForm(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> longForm(good.begin(), good.end());
  longForm.push_back(0);
  auto badMirror = good;
  // Mirror may be 0 or 1 on the wire. Reading any nonzero byte as true would give one state
  // several encodings.
  badMirror[12] = 2;

  const std::vector<std::vector<std::uint8_t>> inputs{
      {}, shortForm, longForm, std::vector<std::uint8_t>(badMirror.begin(), badMirror.end())};
  for (const auto& input : inputs) {
    ArenaSnapshot target = Sample();
    // The inputs carry round 4 or nothing at all, so a target holding 99 reveals a decoder that
    // writes fields before it knows the whole message is good.
    target.Round = 99;
    const ArenaSnapshot before = target;
    EXPECT_FALSE(ArenaSnapshotWire::TryDecode(input, target)) << input.size() << " bytes";
    EXPECT_EQ(target, before);
  }
}

TEST(ArenaSnapshotWireTests, NonFiniteTimesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The negated values set the sign bit, so a check that compares against one bit pattern, or
  // against +infinity alone, would fail here.
  for (double bad : {nan, -nan, inf, -inf}) {
    for (int field = 0; field < 2; ++field) {
      ArenaSnapshot s = Sample();
      (field == 0 ? s.WarningStartedAt : s.CollapseAt) = bad;
      ArenaSnapshot target = Sample();
      EXPECT_FALSE(ArenaSnapshotWire::TryDecode(ArenaSnapshotWire::Encode(s), target)) << bad << " in field " << field;
      EXPECT_EQ(target, Sample());
    }
  }
}

TEST(ArenaSnapshotWireTests, ReaderStopsAtTheEndOfItsBuffer) {
  const auto good = ArenaSnapshotWire::Encode(Sample());
  // Fourteen bytes hold the three leading integers, the mirror byte and one byte of Phase. Phase
  // needs four, so its read fails and must not take the single byte that is left.
  ArenaSnapshotWire::Reader reader(std::span<const std::uint8_t>(good.data(), 14));
  ArenaSnapshot s;
  s.NetworkSerialize(reader);
  // The serialising call gives no result of its own here, so the caller has to ask the reader
  // afterwards whether every read fitted.
  EXPECT_FALSE(reader.Ok());
  EXPECT_EQ(s.ArenaId, 101);     // read before the end
  EXPECT_EQ(s.Phase, 0);         // needed bytes past the end: untouched
  EXPECT_EQ(s.CollapseAt, 0.0);
}

TEST(ArenaSnapshotTests, EqualityIsFieldByField) {
  const ArenaSnapshot a = Sample();
  // One change for each of the ten fields that Sample sets. A new field needs its own entry, or
  // Equals could ignore it unnoticed.
  const std::function<void(ArenaSnapshot&)> changes[] = {
      [](auto& s) { s.ArenaId++; },        [](auto& s) { s.LayoutId++; },       [](auto& s) { s.Rotation++; },
      [](auto& s) { s.Phase++; },          [](auto& s) { s.SafeRegionMask++; }, [](auto& s) { s.WarningRegion++; },
      [](auto& s) { s.Round++; },          [](auto& s) { s.Mirror = !s.Mirror; },
      [](auto& s) { s.WarningStartedAt += 0.001; }, [](auto& s) { s.CollapseAt += 0.001; },
  };
  EXPECT_TRUE(a.Equals(Sample()));
  ArenaSnapshot nan = Sample();  // times compare bit for bit: a NaN snapshot equals itself
  nan.CollapseAt = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(nan.Equals(nan));
  EXPECT_FALSE(nan.Equals(a));
  ArenaSnapshot negativeZero;
  // -0.0 == 0.0 is true for doubles but their sign bits differ. Comparing bits therefore tells
  // them apart, and a snapshot with a negative zero isn't the fixed platform either.
  negativeZero.WarningStartedAt = -0.0;
  EXPECT_FALSE(negativeZero.Equals(ArenaSnapshot{}));
  EXPECT_TRUE(ArenaSnapshot{}.IsFixedPlatform());
  EXPECT_FALSE(negativeZero.IsFixedPlatform());
  for (const auto& change : changes) {
    ArenaSnapshot b = a;
    change(b);
    EXPECT_FALSE(a.Equals(b));
  }
}

// Checks a received snapshot against a catalog of the test arena (layout 1 turns but does not
// mirror; layout 2 does both).
class ReceivedSnapshotFixture : public ::testing::Test {
 protected:
  ReceivedSnapshotFixture() {
    auto data = arena_test::GoodArenaData();
    // Valid is mirrored, so a case can provoke the mirror refusal by switching to layout 1 and
    // changing nothing else.
    data.layouts[0] = game::ArenaLayout(1, {0, 1, 2, 3}, true, false);
    catalog = std::make_shared<game::ArenaCatalog>(
        std::vector<std::shared_ptr<const game::ArenaDefinition>>{arena_test::MakeArena(data)}, nullptr);
  }
  // A consistent state in mid-collapse, which the cases then bend. With four regions, phase 2
  // means two have gone: the mask is (1 << (4 - 2)) - 1 = 0b0011, and the one region that may
  // carry a warning is the outermost still standing, 4 - 1 - 2 = 1.
  static ArenaSnapshot Valid() {
    ArenaSnapshot s;
    s.ArenaId = 7;
    s.LayoutId = 2;
    s.Rotation = 1;
    s.Mirror = true;
    s.Phase = 2;
    s.SafeRegionMask = 0b0011;
    s.WarningRegion = 1;
    s.Round = 3;
    s.WarningStartedAt = 55.0;
    s.CollapseAt = 60.0;
    return s;
  }
  std::shared_ptr<game::ArenaCatalog> catalog;
};

TEST_F(ReceivedSnapshotFixture, ConsistentSnapshotsResolve) {
  std::shared_ptr<const game::ArenaDefinition> arena;
  EXPECT_TRUE(catalog->TryResolveSnapshot(Valid(), arena));
  ASSERT_TRUE(arena);
  EXPECT_EQ(arena->ArenaId(), 7);

  ArenaSnapshot calm = Valid();
  calm.WarningRegion = -1;
  // Without a warning region the warning time has to be zero, yet the planned collapse at 60 may
  // stay.
  calm.WarningStartedAt = 0.0;
  EXPECT_TRUE(catalog->TryResolveSnapshot(calm, arena));

  ArenaSnapshot consumed = Valid();
  consumed.Phase = 4;
  consumed.SafeRegionMask = 0;
  consumed.WarningRegion = -1;
  consumed.WarningStartedAt = 0.0;
  // Once the last region has gone nothing is left to collapse, so this time must be zero as well.
  consumed.CollapseAt = 0.0;
  EXPECT_TRUE(catalog->TryResolveSnapshot(consumed, arena));

  ArenaSnapshot fixed;  // all zero: the fixed platform
  EXPECT_TRUE(catalog->TryResolveSnapshot(fixed, arena));
  // Success with a null arena means the fixed platform, so callers must test the pointer as well
  // as the result. The pointer still held the arena from the calls above, which shows that it gets
  // cleared.
  EXPECT_FALSE(arena);

  ArenaSnapshot late = Valid();  // times as large as a long-running host's clock
  late.WarningStartedAt = 9.0e8;
  late.CollapseAt = 9.0e8 + 5.0;
  EXPECT_TRUE(catalog->TryResolveSnapshot(late, arena));
}

TEST_F(ReceivedSnapshotFixture, InconsistentSnapshotsAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case starts from Valid, so an edit shouldn't break more than it means to. Phase 40 needs
  // a range check before any mask is computed, as the shift by 4 - 40 would be undefined. Both
  // times at -1e308 are finite and in order, so only a limit on their size refuses them. The "no
  // arena" cases require every field to be zero, bit for bit, including a warning region of 0 and
  // not -1.
  struct Case {
    const char* what;
    std::function<void(ArenaSnapshot&)> change;
  } cases[] = {
      {"unknown arena", [](auto& s) { s.ArenaId = 8; }},
      {"unknown layout", [](auto& s) { s.LayoutId = 0; }},
      {"phase above the region count", [](auto& s) { s.Phase = 5; }},
      {"negative phase", [](auto& s) { s.Phase = -1; }},
      {"phase 40 with a matching-looking mask", [](auto& s) { s.Phase = 40; s.SafeRegionMask = 0; }},
      {"rotation 4", [](auto& s) { s.Rotation = 4; }},
      {"rotation -1", [](auto& s) { s.Rotation = -1; }},
      {"mirror on a layout that forbids it", [](auto& s) { s.LayoutId = 1; }},
      {"mask of phase 1 in phase 2", [](auto& s) { s.SafeRegionMask = 0b0111; }},
      {"mask with a hole", [](auto& s) { s.SafeRegionMask = 0b0101; }},
      {"warning on a collapsed region", [](auto& s) { s.WarningRegion = 3; }},
      {"warning on an inner region", [](auto& s) { s.WarningRegion = 0; }},
      {"warning region far out of range", [](auto& s) { s.WarningRegion = 1 << 20; }},
      {"warning region very negative", [](auto& s) { s.WarningRegion = -7; }},
      {"warning time NaN", [nan](auto& s) { s.WarningStartedAt = nan; }},
      {"collapse time infinite", [inf](auto& s) { s.CollapseAt = inf; }},
      {"negative round", [](auto& s) { s.Round = -1; }},
      {"warning time with no warning region", [](auto& s) { s.WarningRegion = -1; }},
      {"collapse before its warning", [](auto& s) { s.CollapseAt = 54.0; }},
      {"collapse planned after the last one",
       [](auto& s) { s.Phase = 4; s.SafeRegionMask = 0; s.WarningRegion = -1; s.WarningStartedAt = 0.0; }},
      {"warning time -1e308", [](auto& s) { s.WarningStartedAt = -1.0e308; s.CollapseAt = 60.0; }},
      {"both times -1e308", [](auto& s) { s.WarningStartedAt = -1.0e308; s.CollapseAt = -1.0e308; }},
      {"collapse time 1e300", [](auto& s) { s.CollapseAt = 1.0e300; }},
      {"calm snapshot with a collapse at -1e308",
       [](auto& s) { s.WarningRegion = -1; s.WarningStartedAt = 0.0; s.CollapseAt = -1.0e308; }},
      {"no arena but a round", [](auto& s) { s = ArenaSnapshot{}; s.Round = 5; }},
      {"no arena but a layout", [](auto& s) { s = ArenaSnapshot{}; s.LayoutId = 1; }},
      {"no arena but a mask", [](auto& s) { s = ArenaSnapshot{}; s.SafeRegionMask = 15; }},
      {"no arena but a warning region", [](auto& s) { s = ArenaSnapshot{}; s.WarningRegion = -1; }},
      {"no arena but a NaN time", [nan](auto& s) { s = ArenaSnapshot{}; s.CollapseAt = nan; }},
      {"no arena but a negative zero time", [](auto& s) { s = ArenaSnapshot{}; s.WarningStartedAt = -0.0; }},
  };
  for (const Case& c : cases) {
    ArenaSnapshot s = Valid();
    c.change(s);
    std::shared_ptr<const game::ArenaDefinition> arena;
    std::string reason;
    EXPECT_FALSE(catalog->TryResolveSnapshot(s, arena, &reason)) << c.what;
    // A refusal must leave no arena behind, so a caller that looks just at the pointer doesn't go
    // on with a rejected state.
    EXPECT_FALSE(arena) << c.what;
    EXPECT_FALSE(reason.empty()) << c.what;
  }
}

TEST_F(ReceivedSnapshotFixture, ArbitraryPeerBytesNeverResolveToABadArena) {
  // Every single-byte corruption of a good message either fails to decode, fails the check, or
  // still describes a consistent arena state.
  const auto good = ArenaSnapshotWire::Encode(Valid());
  for (std::size_t i = 0; i < good.size(); ++i) {
    // In the top byte of an integer, 0x7F gives a huge value and 0x80 or 0xFF a negative one; in a
    // time's top byte they change sign and exponent. Over 45 bytes this makes 225 messages.
    for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      auto bytes = good;
      bytes[i] = static_cast<std::uint8_t>(value);
      ArenaSnapshot s;
      if (!ArenaSnapshotWire::TryDecode(bytes, s)) continue;
      std::shared_ptr<const game::ArenaDefinition> arena;
      // Being refused is a fine outcome here, and a null arena has no region count or layouts to
      // compare with. The checks below apply to what both stages let through.
      if (!catalog->TryResolveSnapshot(s, arena) || !arena) continue;
      EXPECT_GE(s.Phase, 0);
      EXPECT_LE(s.Phase, arena->RegionCount());
      EXPECT_TRUE(s.Rotation >= 0 && s.Rotation <= 3);
      EXPECT_TRUE(arena->ResolveLayout(s.LayoutId));
      EXPECT_TRUE(std::isfinite(s.WarningStartedAt) && std::isfinite(s.CollapseAt));
    }
  }
}

}  // namespace
