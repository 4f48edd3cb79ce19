// The cast path's pure parts: the per-slot anticipation bookkeeping and the slot and aim checks
// both ends apply.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkCastPresentation.h"
#include "game/netmatch/NetworkCastPresentationState.h"
#include "game/presentation/PooledRingEffect.h"
#include "game/presentation/PresentationProfile.h"
#include "game/netmatch/NetworkSpellCommandValidator.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"

namespace game {
namespace {

using State = NetworkCastPresentationState;

// Pins down when a cast may be shown before the host answers, which answers are accepted for it,
// which slots and aims are valid, and what the cast rings look like. In the bookkeeping, Reset
// opens a round, TryAnticipate claims a slot for a sequence number and TryResolve settles it.
// Round, sequence and time in seconds are passed in, so those tests need no clock or world. The
// validator is a set of static checks, while the tests that need a loadout build a world and load
// the spell catalog.
TEST(NetworkCastPresentationState, StartsInNoRoundAndRefusesZeroOutOfRangeAndOtherRounds) {
  State s;
  EXPECT_EQ(s.Round(), -1);
  s.Reset(3);
  // Starts as true so that a refused resolve has to clear it, not merely leave it alone.
  bool anticipated = true;
  // The arguments are slot, sequence, round and time, and each call breaks one rule with the
  // others met. Sequence 0 is refused because it stands for no cast, as Anticipated reports after
  // a Reset.
  EXPECT_FALSE(s.TryAnticipate(0, 0, 3, 0.0));
  EXPECT_FALSE(s.TryAnticipate(-1, 1, 3, 0.0));
  EXPECT_FALSE(s.TryAnticipate(4, 1, 3, 0.0));
  EXPECT_FALSE(s.TryAnticipate(0, 1, 2, 0.0));
  EXPECT_FALSE(s.TryResolve(0, 0, 3, anticipated));
  EXPECT_FALSE(anticipated);
  EXPECT_FALSE(s.TryResolve(4, 1, 3, anticipated));
  EXPECT_FALSE(s.TryResolve(1, 1, 4, anticipated));
}

TEST(NetworkCastPresentationState, ResolvingTheAnticipatedCastFreesTheSlotAtOnceAndOnlyOnce) {
  State s;
  s.Reset(1);
  ASSERT_TRUE(s.TryAnticipate(1, 5, 1, 10.0));
  // The claim at 10.0 plus the window of 1.5 seconds.
  EXPECT_DOUBLE_EQ(s.PendingUntil(1), 11.5);
  EXPECT_FALSE(s.TryAnticipate(1, 6, 1, 10.5));  // still awaiting the host
  EXPECT_TRUE(s.TryAnticipate(2, 6, 1, 10.5));   // other slots are independent
  bool anticipated = false;
  ASSERT_TRUE(s.TryResolve(1, 5, 1, anticipated));
  EXPECT_TRUE(anticipated);
  EXPECT_EQ(s.PendingUntil(1), 0.0);
  EXPECT_FALSE(s.TryResolve(1, 5, 1, anticipated));  // once only
  // 10.6 is well before 11.5, so it is the answer that freed the slot and not the end of the
  // window.
  EXPECT_TRUE(s.TryAnticipate(1, 7, 1, 10.6));
}

TEST(NetworkCastPresentationState, OlderResolutionsAreRefusedNewerOnesWereNotAnticipatedHere) {
  State s;
  s.Reset(1);
  ASSERT_TRUE(s.TryAnticipate(1, 5, 1, 0.0));
  bool anticipated = true;
  EXPECT_FALSE(s.TryResolve(1, 4, 1, anticipated));
  ASSERT_TRUE(s.TryResolve(1, 6, 1, anticipated));
  EXPECT_FALSE(anticipated);
  EXPECT_GT(s.PendingUntil(1), 0.0);  // the window of 5 still runs
  // Resolving 6 moved the slot past 5, so the answer to 5 is stale even though its window has not
  // ended.
  EXPECT_FALSE(s.TryResolve(1, 5, 1, anticipated));
  // Another device's copy anticipates nothing: every newer cast resolves, not anticipated.
  ASSERT_TRUE(s.TryResolve(2, 9, 1, anticipated));
  EXPECT_FALSE(anticipated);
}

TEST(NetworkCastPresentationState, TheWindowEndsAfterOneAndAHalfSeconds) {
  State s;
  s.Reset(2);
  ASSERT_TRUE(s.TryAnticipate(0, 1, 2, 4.0));
  EXPECT_FALSE(s.TryAnticipate(0, 2, 2, 5.499));
  // The window from 4.0 excludes its end, so the slot is free at exactly 5.5. These values are
  // exact in binary, which makes testing the boundary itself reliable.
  EXPECT_TRUE(s.TryAnticipate(0, 2, 2, 5.5));
  EXPECT_EQ(s.Anticipated(0), 2u);
}

TEST(NetworkCastPresentationState, SequencesCompareAcrossTheWrap) {
  State s;
  s.Reset(1);
  bool anticipated = false;
  ASSERT_TRUE(s.TryResolve(0, 0xFFFFFFFFu, 1, anticipated));
  EXPECT_TRUE(s.TryResolve(0, 2, 1, anticipated));  // 2 is newer than 2^32 - 1
  // Differences are taken modulo 2^32: 2 - 0xFFFFFFFF is 3, a small step forward, while 0xFFFFFFFE
  // - 2 is -4 when read as signed, so it is older. A plain less-than would get both wrong.
  EXPECT_FALSE(s.TryResolve(0, 0xFFFFFFFEu, 1, anticipated));
  EXPECT_TRUE(State::IsNewer(1, 0xFFFFFFFFu));
  // Equal is not newer, which is why a repeated answer is refused.
  EXPECT_FALSE(State::IsNewer(5, 5));
}

TEST(NetworkCastPresentationState, ResetEmptiesTheBookkeepingForTheNewRound) {
  State s;
  s.Reset(1);
  ASSERT_TRUE(s.TryAnticipate(3, 8, 1, 0.0));
  s.Reset(2);
  EXPECT_EQ(s.Round(), 2);
  EXPECT_EQ(s.Anticipated(3), 0u);
  EXPECT_EQ(s.PendingUntil(3), 0.0);
  bool anticipated = true;
  EXPECT_FALSE(s.TryResolve(3, 8, 1, anticipated));  // a late answer of the old round
  // Sequence 1 is accepted after 8, and at 0.1 the old window would still have run to 1.5, so
  // Reset has cleared both the sequence marks and the windows.
  EXPECT_TRUE(s.TryAnticipate(3, 1, 2, 0.1));
}

// One aim and its expected outcome. The sanitized vector is checked for refused rows too, where it
// must be zero.
struct AimCase {
  const char* what;
  engine::Vec3 aim;
  bool requireNonZero;
  bool ok;
  engine::Vec3 sanitized;
};

TEST(NetworkSpellCommandValidator, TrySanitizeAimTable) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = std::numeric_limits<float>::max();
  // Either component of a unit vector at 45 degrees.
  const float h = std::sqrt(0.5f);
  // Height is dropped and the rest normalised: (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). The
  // limit applies to the squared length, so 0.00999 gives 0.0000998 and fails while 0.0100001 just
  // passes. The non-finite rows need no aim, so only the finiteness check can refuse them, and the
  // NaN height shows that this check comes before the height is dropped.
  const AimCase cases[] = {
      {"plain", {3, 0, 4}, true, true, {0.6f, 0, 0.8f}},
      {"height dropped", {0, 7, 2}, true, true, {0, 0, 1}},
      {"vertical, no aim needed", {0, 1, 0}, false, true, {0, 0, 0}},
      {"vertical, aim needed", {0, 1, 0}, true, false, {0, 0, 0}},
      {"zero", {0, 0, 0}, false, true, {0, 0, 0}},
      {"just below 0.0001 squared", {0.00999f, 0, 0}, true, false, {0, 0, 0}},
      {"at 0.0001 squared", {0.0100001f, 0, 0}, true, true, {1, 0, 0}},
      // Squared in float these would overflow or vanish; in double they are plain directions.
      {"1e30 on both axes", {1e30f, 0, 1e30f}, true, true, {h, 0, h}},
      {"largest float", {big, 0, -big}, true, true, {h, 0, -h}},
      {"tiny but long enough", {1e-2f, 0, 1e-2f}, true, true, {h, 0, h}},
      {"infinite", {inf, 0, 1}, false, false, {0, 0, 0}},
      {"NaN height", {1, nan, 0}, false, false, {0, 0, 0}},
  };
  for (const AimCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with 9 so that a refusal which leaves the output unwritten is caught.
    engine::Vec3 out(9.0f);
    EXPECT_EQ(NetworkSpellCommandValidator::TrySanitizeAim(c.aim, c.requireNonZero, out), c.ok);
    EXPECT_NEAR(out.x, c.sanitized.x, 1e-5f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_NEAR(out.z, c.sanitized.z, 1e-5f);
  }
}

TEST(NetworkSpellCommandValidator, SlotsAndTheExplicitAimRule) {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  const auto catalog = SpellCatalog::Load();
  ASSERT_TRUE(catalog);
  auto& loadout = world.GetScene().CreateEntity("p").Add<SpellLoadout>();
  // Only three spells are chosen; they fill slots 1 to 3, and slot 0 holds Fire Orb.
  ASSERT_TRUE(loadout.TryAssign(PlayerLoadout(SpellId::Blink, SpellId::ElectricShock, SpellId::Repulse), catalog.get(),
                                GameMode::OrvelleSurvival));
  using V = NetworkSpellCommandValidator;
  for (int slot = -1; slot <= 4; ++slot) {
    EXPECT_EQ(V::IsNetworkCastSlot(slot), slot >= 0 && slot <= 3) << slot;
    EXPECT_EQ(V::IsEquippedSlot(&loadout, slot), slot >= 0 && slot <= 3) << slot;
    EXPECT_FALSE(V::IsEquippedSlot(nullptr, slot));
    // A null loadout answers false even for slot 2; it does not fall back on the slot-only
    // overload below.
    EXPECT_FALSE(V::RequiresExplicitAim(nullptr, slot));
    EXPECT_EQ(V::RequiresExplicitAim(slot), slot == 2);
  }
  EXPECT_FALSE(V::RequiresExplicitAim(&loadout, 0));  // Fire Orb
  // With a loadout the spell decides and not the slot: Blink needs an aim in slot 1, where the
  // slot-only overload says no.
  EXPECT_TRUE(V::RequiresExplicitAim(&loadout, 1));   // Blink
  EXPECT_TRUE(V::RequiresExplicitAim(&loadout, 2));   // Electric Shock
  EXPECT_FALSE(V::RequiresExplicitAim(&loadout, 3));  // Repulse
}

TEST(NetworkCastPresentation, OneNamedRingPerSlotWithTheSpellsSizeAndTiming) {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  const auto catalog = SpellCatalog::Load();
  auto& wizard = world.GetScene().CreateEntity("Wizard");
  wizard.GetTransform().SetPosition({2, 1, 3});
  ASSERT_TRUE(wizard.Add<SpellLoadout>().TryAssign(PlayerLoadout(SpellId::Blink, SpellId::Repulse, SpellId::OrvelleShield),
                                                    catalog.get(), GameMode::OrvelleSurvival));
  auto& presentation = wizard.Add<NetworkCastPresentation>();
  // Creates the four ring children up front, so they can be found before any cast.
  presentation.Prepare();
  for (int slot = 0; slot < 4; ++slot) {
    engine::Entity* flash = wizard.FindChild("LocalCastFlash_" + std::to_string(slot));
    ASSERT_NE(flash, nullptr) << slot;
    EXPECT_EQ(flash->Find<PooledRingEffect>(), presentation.Flash(slot));
    EXPECT_FALSE(presentation.Flash(slot)->IsPlaying());
  }
  struct Row {
    int slot;
    float radius;
    float start, end, duration;
    SpellId spell;
  };
  // Blink's ring shrinks, from 0.6 to 0.08, while the others grow. Only Repulse takes its end
  // radius from the cast: 0.2 is raised to 0.5 and 3.5 is kept. Its two rows share slot 2, so the
  // second flash also has to replace the first.
  const Row rows[] = {
      {0, 0.0f, 0.12f, 0.4f, 0.18f, SpellId::FireOrb},
      {1, 0.0f, 0.6f, 0.08f, 0.18f, SpellId::Blink},
      {2, 0.2f, 0.12f, 0.5f, 0.32f, SpellId::Repulse},  // never smaller than 0.5
      {2, 3.5f, 0.12f, 3.5f, 0.32f, SpellId::Repulse},
      {3, 0.0f, 0.12f, 0.4f, 0.18f, SpellId::OrvelleShield},
  };
  std::uint32_t sequence = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.spell));
    presentation.Anticipate(row.slot, ++sequence, wizard.GetTransform().Position(), engine::Vec3(1, 0, 0), row.radius);
    const PooledRingEffect* ring = presentation.Flash(row.slot);
    EXPECT_TRUE(ring->IsPlaying());
    EXPECT_FLOAT_EQ(ring->StartRadius(), row.start);
    EXPECT_FLOAT_EQ(ring->EndRadius(), row.end);
    EXPECT_FLOAT_EQ(ring->Duration(), row.duration);
    EXPECT_EQ(ring->RingColor(), PresentationProfile::SpellColor(row.spell));
    EXPECT_EQ(presentation.PoseSlot(), row.slot);
    EXPECT_EQ(presentation.FlashSequence(row.slot), sequence);
  }
  // Withdrawing a cast that is not the slot's last flash stops nothing; the right one stops it.
  presentation.Reject(3, sequence - 1);
  EXPECT_TRUE(presentation.Flash(3)->IsPlaying());
  EXPECT_EQ(presentation.PoseSlot(), 3);
  presentation.Reject(3, sequence);
  EXPECT_FALSE(presentation.Flash(3)->IsPlaying());
  EXPECT_EQ(presentation.PoseSlot(), -1);
  presentation.Anticipate(7, 99, engine::Vec3(0), engine::Vec3(1, 0, 0), 1.0f);  // no such slot
  // The bad slot was ignored, and asking about it gives 0 instead of reading outside the slots.
  EXPECT_EQ(presentation.FlashSequence(7), 0u);
  // Clearing, and disabling, stop every ring.
  ASSERT_TRUE(presentation.Flash(0)->IsPlaying() || presentation.Flash(2)->IsPlaying());
  presentation.SetEnabled(false);
  for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(presentation.Flash(slot)->IsPlaying());
  EXPECT_TRUE(presentation.IsIdle());
}

}  // namespace
}  // namespace game
