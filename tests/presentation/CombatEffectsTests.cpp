// The pooled line effects on a small world with a manual clock: how the pools are built and
// reused, what each recipe draws, how strokes and rings age (strokes on game time, rings on
// real time), and the presentation tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FeedbackTestDoubles.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "game/contracts/CombatFeedback.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/CompetitiveSpellFeedback.h"
#include "game/presentation/PooledCombatStroke.h"
#include "game/presentation/PooledRingEffect.h"
#include "game/presentation/PresentationProfile.h"

namespace game {
namespace {

using engine::Color;
using engine::Vec3;

// Test bed for the file: a real controller with its pools, plus a shake double that writes to
// `log`. `world` is declared first because the scope and the application take it in their
// initialisers, and members are destroyed in reverse, so both go before it.
struct EffectsWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  feedbacktest::CallLog log;
  CombatVFXController* vfx = nullptr;

  explicit EffectsWorld(int ringPoolSize = 20, int quality = 2) {
    // The quality level has to be set before the controller exists, because the stroke pool takes
    // its size from it: level 2 gives 32 strokes, level 0 gives 24.
    engine::RenderSettings::Current().qualityLevel = quality;
    world.GetScene().CreateEntity("Shake").AddWith<feedbacktest::RecordingShake>([&](auto& s) { s.log = &log; });
    // Pool size and material are set inside the AddWith callback, and the pools already reflect
    // them when this constructor returns. No frame has to run before a test can play an effect.
    vfx = &world.GetScene().CreateEntity("Effects").AddWith<CombatVFXController>([&](CombatVFXController& c) {
      c.ringPoolSize = ringPoolSize;
      c.ringMaterial = engine::Material::Unlit("CombatLine");
    });
  }
  // Returns rings in pool-slot order. That matches play order only until the ring cursor wraps, so
  // tests that rely on order start from a fresh world.
  std::vector<PooledRingEffect*> PlayingRings() const {
    std::vector<PooledRingEffect*> out;
    for (int i = 0; i < vfx->RingCapacity(); ++i) {
      if (vfx->RingAt(i)->IsPlaying()) out.push_back(vfx->RingAt(i));
    }
    return out;
  }
  // The stroke counterpart, also in slot order. The result is empty when nothing plays, in which
  // case the `.at(0)` used by callers throws and fails the test.
  std::vector<PooledCombatStroke*> PlayingStrokes() const {
    std::vector<PooledCombatStroke*> out;
    for (int i = 0; i < vfx->StrokeCapacity(); ++i) {
      if (vfx->StrokeAt(i)->IsPlaying()) out.push_back(vfx->StrokeAt(i));
    }
    return out;
  }
};

TEST(CombatEffects, PoolsAreBuiltOnceAsNamedIdleChildren) {
  EffectsWorld w;
  EXPECT_EQ(CombatVFXController::Instance(), w.vfx);
  ASSERT_EQ(w.vfx->StrokeCapacity(), 32);
  ASSERT_EQ(w.vfx->RingCapacity(), 20);
  EXPECT_NE(w.vfx->Owner().FindChild("CombatStroke_0"), nullptr);
  EXPECT_NE(w.vfx->Owner().FindChild("CombatStroke_31"), nullptr);
  EXPECT_EQ(w.vfx->Owner().FindChild("CombatStroke_32"), nullptr);
  EXPECT_NE(w.vfx->Owner().FindChild("PooledRing_1"), nullptr) << "ring names count from 1";
  EXPECT_NE(w.vfx->Owner().FindChild("PooledRing_20"), nullptr);
  EXPECT_EQ(w.vfx->Owner().FindChild("PooledRing_0"), nullptr);
  for (int i = 0; i < 32; ++i) {
    const PooledCombatStroke* s = w.vfx->StrokeAt(i);
    EXPECT_FALSE(s->IsPlaying());
    // Idle pool members have their whole object inactive, not just their playing flag cleared.
    EXPECT_FALSE(s->Owner().ActiveSelf());
    EXPECT_EQ(s->Line()->SharedMaterial(), w.vfx->RingMaterial());
    // Points are held in local space, so moving or scaling the stroke's transform moves and scales
    // the drawing without rewriting its points.
    EXPECT_FALSE(s->Line()->UseWorldSpace());
  }
  const PooledRingEffect* ring = w.vfx->RingAt(0);
  EXPECT_TRUE(ring->Line()->Loop());
  EXPECT_EQ(ring->Line()->PositionCount(), PooledRingEffect::SegmentCount);
  EXPECT_EQ(ring->Line()->SharedMaterial(), w.vfx->RingMaterial());
  EXPECT_EQ(w.vfx->ActiveStrokes(), 0);
}

TEST(CombatEffects, TheLowestQualityLevelKeeps24StrokesAndANegativeRingPoolIsEmpty) {
  EffectsWorld low(20, 0);
  EXPECT_EQ(low.vfx->StrokeCapacity(), 24);
  EffectsWorld none(-3);
  EXPECT_EQ(none.vfx->RingCapacity(), 0) << "a negative size clamps at 0";
  // An elimination normally draws one burst and two rings. With no ring slots the two ring
  // requests must be dropped without disturbing the burst.
  none.vfx->PlayElimination({0, 1, 0}, true);
  EXPECT_EQ(none.vfx->ActiveStrokes(), 1) << "strokes still draw without rings";
  EXPECT_EQ(none.vfx->ActiveRings(), 0);
}

TEST(CombatEffects, AFullStrokePoolRestartsTheStrokeAtTheCursorAndCountsTheReuse) {
  EffectsWorld w;
  const Color c = Color::White();
  // Each stroke gets a 5 s life and the test runs no frames, so none can expire. The 32 plays take
  // slots 0 to 31, each found idle, and the cursor wraps from 31 to 0 with no reuse counted.
  for (int i = 0; i < 32; ++i) w.vfx->PlayStroke(CombatStroke::Burst, {float(i), 0, 0}, {float(i), 0, 0}, c, 1.0f, 5.0f);
  EXPECT_EQ(w.vfx->ActiveStrokes(), 32);
  EXPECT_EQ(w.vfx->StrokeReuses(), 0);
  EXPECT_EQ(w.vfx->NextStrokeIndex(), 0);

  // With no idle slot left, the stroke under the cursor (slot 0) is restarted, the reuse counter
  // goes up and the cursor moves to 1. The next play does the same to slot 1.
  w.vfx->PlayStroke(CombatStroke::Bolt, {100, 0, 0}, {101, 0, 0}, c, 1.0f, 5.0f);
  EXPECT_EQ(w.vfx->StrokeReuses(), 1);
  EXPECT_EQ(w.vfx->StrokeAt(0)->Shape(), CombatStroke::Bolt);
  EXPECT_EQ(w.vfx->NextStrokeIndex(), 1);
  w.vfx->PlayStroke(CombatStroke::Echo, {100, 0, 0}, {100, 0, 0}, c, 1.0f, 5.0f);
  EXPECT_EQ(w.vfx->StrokeReuses(), 2);
  EXPECT_EQ(w.vfx->StrokeAt(1)->Shape(), CombatStroke::Echo);

  // A freed stroke is found by scanning on from the cursor, not from the start.
  w.vfx->StrokeAt(0)->Stop();
  // The cursor stands at 2 with slots 0 and 5 free. The scan passes busy slots 2, 3 and 4 and
  // takes 5, although slot 0 has the lower index.
  w.vfx->StrokeAt(5)->Stop();
  w.vfx->PlayStroke(CombatStroke::Rune, {}, {}, c, 1.0f, 5.0f);
  EXPECT_EQ(w.vfx->StrokeAt(5)->Shape(), CombatStroke::Rune);
  EXPECT_EQ(w.vfx->NextStrokeIndex(), 6);
  // From cursor 6 the scan finds slots 6 to 31 busy, wraps and takes slot 0. Both of these plays
  // found an idle slot, so the reuse counter stays at 2.
  w.vfx->PlayStroke(CombatStroke::Push, {}, {}, c, 1.0f, 5.0f);
  EXPECT_EQ(w.vfx->StrokeAt(0)->Shape(), CombatStroke::Push) << "the scan wraps round";
  EXPECT_EQ(w.vfx->NextStrokeIndex(), 1);
  EXPECT_EQ(w.vfx->StrokeReuses(), 2);
}

TEST(CombatEffects, RingsReuseTheOneAtTheCursorWithoutCounting) {
  EffectsWorld w(3);
  // Each cast draws one ring and one burst. Casts at x = 0, 1 and 2 fill the three ring slots; the
  // one at x = 3 takes slot 0 again and leaves the cursor at 1.
  for (int i = 0; i < 4; ++i) w.vfx->PlayCast({float(i), 0, 0}, {0, 0, 1}, SpellId::FireOrb);
  EXPECT_EQ(w.vfx->ActiveRings(), 3);
  EXPECT_EQ(w.vfx->RingAt(0)->GetTransform().Position().x, 3.0f) << "the fourth ring restarted the first";
  EXPECT_EQ(w.vfx->NextRingIndex(), 1);
  // The counter covers strokes alone. Four bursts fit easily into 32 slots, so it stays at 0
  // although a ring was restarted.
  EXPECT_EQ(w.vfx->StrokeReuses(), 0);
}

TEST(CombatEffects, KnockbackRingsAndShakesFollowTheThresholds) {
  struct Case {
    float magnitude;
    int rings;
    float endRadius;
    Color color;
    std::string shake;
  };
  const Color orange{1.0f, 0.65f, 0.15f, 0.9f}, red{1.0f, 0.2f, 0.08f, 1.0f};
  // The thresholds passed below are 12, 20 and 30, and each is inclusive: 12 already draws a ring
  // and 20 already shakes. At 30 the ring turns red and the shake is a quarter stronger, 0.15 ×
  // 1.25 = 0.1875.
  const Case cases[] = {{11, 0, 0, {}, ""}, {12, 1, 0.85f, orange, ""}, {20, 1, 1.35f, orange, "shake:0.15"},
                        {30, 1, 1.8f, red, "shake:0.1875"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magnitude);
    // A new world per row, so neither the shake log nor a ring from the previous magnitude can
    // leak into this one.
    EffectsWorld w;
    w.vfx->PlayKnockback({0, 1, 0}, {1, 0, 0}, c.magnitude, 12, 20, 30, true);
    const auto rings = w.PlayingRings();
    ASSERT_EQ(int(rings.size()), c.rings);
    EXPECT_EQ(w.log.Joined(), c.shake);
    // The row below the medium threshold has no ring, and its radius and colour are placeholders
    // that must not be compared.
    if (rings.empty()) continue;
    EXPECT_EQ(rings[0]->EndRadius(), c.endRadius);
    EXPECT_EQ(rings[0]->StartRadius(), 0.1f);
    EXPECT_EQ(rings[0]->RingColor().r, c.color.r);
    EXPECT_EQ(rings[0]->RingColor().g, c.color.g);
    EXPECT_EQ(rings[0]->RingColor().a, c.color.a);
    // Laid across the push direction.
    EXPECT_NEAR(glm::dot(rings[0]->GetTransform().Forward(), Vec3(1, 0, 0)), 1.0f, 1e-5f);
  }
  EffectsWorld w;
  // The same magnitude shook the camera in the last row above, so the empty log here comes from
  // the final argument alone.
  w.vfx->PlayKnockback({0, 1, 0}, {1, 0, 0}, 30, 12, 20, 30, false);
  EXPECT_EQ(w.log.Joined(), "") << "no shake when not allowed";
}

// Strokes age on game time, rings on real time: the offline pause freezes a cast's burst while
// its ring fades away.
TEST(CombatEffects, APauseFreezesStrokesButNotRings) {
  EffectsWorld w;
  w.vfx->PlayCast({0, 1, 0}, {0, 0, 1}, SpellId::FireOrb);
  // The pointers are kept because a finished effect drops out of the playing lists, and the test
  // still has to look at it afterwards.
  PooledCombatStroke* burst = w.PlayingStrokes().at(0);
  PooledRingEffect* ring = w.PlayingRings().at(0);
  // One frame takes both effects off their starting values, so the frozen scale and alpha are
  // compared in mid-animation.
  w.app.Frame(0.05);
  const float scaleBefore = burst->GetTransform().LocalScale().x;
  const float alphaBefore = burst->Line()->StartColor().a;
  w.world.GetTime().SetTimeScale(0.0f);
  // Half a second of real time passes while game time stands still: long enough for the ring to
  // end, and no time at all for the burst.
  for (int i = 0; i < 30; ++i) w.app.Frame(1.0 / 60.0);
  EXPECT_TRUE(burst->IsPlaying()) << "frozen mid-burst";
  EXPECT_FLOAT_EQ(burst->GetTransform().LocalScale().x, scaleBefore);
  EXPECT_FLOAT_EQ(burst->Line()->StartColor().a, alphaBefore);
  EXPECT_FALSE(ring->IsPlaying()) << "the ring finished during the pause";
  EXPECT_FALSE(ring->Owner().ActiveSelf());
  w.world.GetTime().SetTimeScale(1.0f);
  // Twelve frames add 0.2 s of game time to the 0.05 s played before the pause, which is enough to
  // use up the burst's life.
  for (int i = 0; i < 12; ++i) w.app.Frame(1.0 / 60.0);
  EXPECT_FALSE(burst->IsPlaying()) << "play resumed and the burst ran out";
}

TEST(CombatEffects, StrokeShapesAreBuiltAsSpecifiedAndAnimate) {
  EffectsWorld w;
  // Slot 0 is played directly, past the controller and its cursor, so one stroke can be restarted
  // with shape after shape.
  PooledCombatStroke& s = *w.vfx->StrokeAt(0);
  const Color tint{1.0f, 0.5f, 0.25f, 0.8f};
  // A bolt zigzags across the line from origin to destination.
  s.Play(CombatStroke::Bolt, {1, 1, 1}, {1, 1, 13}, tint, 1.0f, 1.0f);
  // The 13 points split the 12-unit distance into steps of one unit. They are relative to the
  // stroke's own position, so the last has z = 12 while the transform holds (1, 1, 1).
  ASSERT_EQ(s.PointCount(), 13);
  EXPECT_EQ(s.Point(0), Vec3(0.0f));
  EXPECT_NEAR(s.Point(12).z, 12.0f, 1e-5f);
  EXPECT_NEAR(s.Point(1).x, 0.16f, 1e-5f) << "u × up for u = +z is +x; odd points sit at −0.16 of it";
  EXPECT_NEAR(s.Point(2).x, -0.16f, 1e-5f);
  EXPECT_EQ(s.GetTransform().Position(), Vec3(1, 1, 1));
  // The starting alpha is the tint's own alpha times 0.85, here 0.8 × 0.85 = 0.68.
  EXPECT_NEAR(s.Line()->StartColor().a, 0.85f * 0.8f, 1e-5f);
  EXPECT_EQ(s.Line()->StartWidth(), 0.055f);
  EXPECT_EQ(s.Line()->EndWidth(), 0.018f);
  // A temporal arc bulges to one side and shrinks into its origin.
  s.Play(CombatStroke::Temporal, {0, 0, 0}, {0, 0, 12}, tint, 1.0f, 1.0f);
  // Point 6 is the middle of 13, where the arc stands furthest out. The absolute value leaves open
  // which side it bulges to.
  EXPECT_NEAR(std::fabs(s.Point(6).x), 0.45f, 1e-5f);
  w.app.Frame(0.25);
  w.app.Frame(0.25);
  // Two frames of 0.25 s make half of the 1 s life, so the far end has come in from z = 12 to
  // about 6. This reads the drawn line, where the animation shows.
  EXPECT_NEAR(s.Line()->GetPosition(12).z, 6.0f, 0.2f);
  // An echo is a closed standing outline; a burst is 8 out-and-back spokes growing from 35 %.
  s.Play(CombatStroke::Echo, {}, {}, tint, 1.0f, 1.0f);
  // Eight corners plus a repeat of the first, which closes the outline.
  EXPECT_EQ(s.PointCount(), 9);
  EXPECT_EQ(s.Point(0), s.Point(8));
  s.Play(CombatStroke::Burst, {0, 0, 0}, {5, 0, 0}, tint, 2.0f, 1.0f);
  EXPECT_EQ(s.PointCount(), 24);
  EXPECT_NEAR(s.Point(1).x, 0.65f, 1e-5f) << "a burst ignores the destination";
  // The size goes into the scale, not the points: 2.0 × 0.35 = 0.7 at the start, while point 1
  // keeps its unscaled 0.65.
  EXPECT_FLOAT_EQ(s.GetTransform().LocalScale().x, 0.7f);
  s.Play(CombatStroke::Push, {}, {}, tint, 1.0f, 1.0f);
  EXPECT_NEAR(s.Point(1).x, 1.0f, 1e-5f);
  s.Play(CombatStroke::Rune, {}, {}, tint, 1.0f, 1.0f);
  EXPECT_EQ(s.PointCount(), 12);
  // Too short a life is raised to 0.05 s; a zero-length bolt collapses to its origin.
  s.Play(CombatStroke::Bolt, {2, 0, 2}, {2, 0, 2}, tint, 1.0f, 0.0f);
  EXPECT_EQ(s.Lifetime(), 0.05f);
  // With no direction there is no sideways zigzag either. The check also catches a division by the
  // zero length, since a NaN fails EXPECT_NEAR.
  EXPECT_NEAR(std::fabs(s.Point(1).x) + std::fabs(s.Point(1).z), 0.0f, 1e-6f);
}

TEST(CombatEffects, RingsLieAcrossTheirNormalEaseOutAndFade) {
  EffectsWorld w;
  // The radius of 0.1 is below the floor ring's starting radius of 0.25. The end radius is held at
  // 0.25, so the ring neither grows nor shrinks.
  w.vfx->PlayRepulse({0, 1, 0}, 0.1f);
  PooledRingEffect* floor = w.PlayingRings().at(0);
  EXPECT_EQ(floor->StartRadius(), 0.25f);
  EXPECT_EQ(floor->EndRadius(), 0.25f) << "a tiny repulse does not grow its floor ring";
  // The ring is dropped from the given centre to just above the floor: 1 − 0.85 + 0.08 = 0.23.
  EXPECT_NEAR(floor->GetTransform().Position().y, 1.0f - 0.85f + 0.08f, 1e-5f);
  EXPECT_FLOAT_EQ(w.PlayingStrokes().at(0)->Size(), 0.1f) << "the push spokes still scale with the radius";

  // Only one ring has been played, so slot 5 is idle and can be driven directly.
  PooledRingEffect& ring = *w.vfx->RingAt(5);
  ring.Play({0, 0, 0}, {0, 0, 0}, 0.0f, 1.0f, 1.0f, 0.1f, {1, 1, 1, 0.8f});
  EXPECT_NEAR(glm::dot(ring.GetTransform().Forward(), Vec3(0, 1, 0)), 1.0f, 1e-5f) << "a zero normal lies flat";
  w.app.Frame(0.25);
  w.app.Frame(0.25);
  // At half of the 1 s duration q = 0.5, so a ring growing from 0 to 1 has radius 1 − 0.25 = 0.75.
  // The alpha fades linearly instead, from 0.8 to 0.4.
  EXPECT_NEAR(ring.GetTransform().LocalScale().x, 0.75f, 0.02f) << "1 − q² at half time";
  EXPECT_NEAR(ring.Line()->StartColor().a, 0.4f, 0.02f);
  ring.Play({0, 0, 0}, {0, 1, 0}, 0.0f, 1.0f, 0.0f, 0.1f, Color::White());
  // A zero duration is raised to 0.01 s, a lower floor than the 0.05 s of a stroke.
  EXPECT_EQ(ring.Duration(), 0.01f);
}

TEST(CombatEffects, NonFinitePositionsDrawNothing) {
  EffectsWorld w;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The bad value sits in a different argument from call to call: position, hit point, destination
  // and push direction. One bad component has to suppress the whole recipe, rings as well as
  // strokes.
  w.vfx->PlayCast({nan, 0, 0}, {0, 0, 1}, SpellId::FireOrb);
  w.vfx->PlayProjectileHit({0, inf, 0}, {1, 0, 0}, nullptr, true, SpellId::Meteor);
  w.vfx->PlayCompetitive(CompetitiveSpellCue::ElectricShockCast, {0, 0, 0}, {nan, nan, nan});
  // A magnitude of 40 is above the extreme threshold and would draw a ring if the direction were
  // finite.
  w.vfx->PlayKnockback({0, 0, 0}, {nan, 0, 0}, 40, 12, 20, 30, false);
  EXPECT_EQ(w.vfx->ActiveStrokes(), 0);
  EXPECT_EQ(w.vfx->ActiveRings(), 0);
}

TEST(CombatEffects, EachCueDrawsItsRecipeInItsOrder) {
  struct Case {
    CompetitiveSpellCue cue;
    std::vector<CombatStroke> strokes;  // in play order
    std::vector<float> ringEnds;        // in play order
    // The spell whose colour the last stroke must carry. Rows without strokes leave it unchecked.
    SpellId colour;
  };
  using S = CombatStroke;
  using Q = CompetitiveSpellCue;
  // The last row casts a number that is no known cue: it falls back to a plain burst in the
  // shield's colour instead of drawing nothing.
  const Case cases[] = {
      {Q::ShieldActivated, {}, {0.95f}, SpellId::OrvelleShield},
      {Q::ShieldBlocked, {S::Burst}, {0.65f}, SpellId::OrvelleShield},
      {Q::ElectricShockCast, {S::Bolt}, {}, SpellId::ElectricShock},
      {Q::ElectricShockHit, {S::Burst}, {}, SpellId::ElectricShock},
      {Q::TimeRewindStarted, {S::Echo, S::Temporal}, {}, SpellId::TimeRewind},
      {Q::TimeRewindCompleted, {S::Echo}, {0.18f}, SpellId::TimeRewind},
      {Q::GravityWellPlaced, {S::Temporal}, {1.1f}, SpellId::GravityWell},
      {Q::RicochetBounce, {S::Burst}, {}, SpellId::RicochetOrb},
      {Q::RiftSwapCompleted, {S::Echo, S::Echo, S::Temporal}, {}, SpellId::RiftSwap},
      {Q::PerfectReflection, {S::Burst}, {0.9f}, SpellId::OrvelleShield},
      {Q::SplitterSplit, {S::Burst}, {}, SpellId::Splitter},
      {Q::MeteorTelegraph, {}, {2.25f}, SpellId::Meteor},
      {Q::MeteorImpact, {S::Burst}, {2.4f}, SpellId::Meteor},
      {CompetitiveSpellCue(42), {S::Burst}, {}, SpellId::OrvelleShield},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cue));
    EffectsWorld w;
    // Through the standalone forwarder, which goes straight to the effect player.
    w.world.GetScene().CreateEntity("Cue").Add<CompetitiveSpellFeedback>().Play(c.cue, {0, 1, 0}, {4, 1, 0});
    ASSERT_EQ(w.vfx->ActiveStrokes(), int(c.strokes.size()));
    // In a fresh world both cursors start at slot 0, so slot index and play order are the same.
    // Sharing one world between cues would break this.
    for (std::size_t i = 0; i < c.strokes.size(); ++i) {
      EXPECT_EQ(w.vfx->StrokeAt(int(i))->Shape(), c.strokes[i]) << "stroke " << i;
    }
    ASSERT_EQ(w.vfx->ActiveRings(), int(c.ringEnds.size()));
    for (std::size_t i = 0; i < c.ringEnds.size(); ++i) EXPECT_EQ(w.vfx->RingAt(int(i))->EndRadius(), c.ringEnds[i]);
    if (!c.strokes.empty()) {
      const Color expected = PresentationProfile::SpellColor(c.colour);
      // Only red and green are compared, because a recipe may change the alpha, as the rewind's
      // arc does.
      const Color tint = w.vfx->StrokeAt(int(c.strokes.size()) - 1)->Tint();
      EXPECT_EQ(tint.r, expected.r);
      EXPECT_EQ(tint.g, expected.g);
    }
  }
  // The rewind's trailing arc is drawn at half the colour's alpha.
  EffectsWorld w;
  // Slot 0 holds the echo and slot 1 the arc, following the recipe's order.
  w.vfx->PlayCompetitive(Q::TimeRewindStarted, {0, 1, 0}, {4, 1, 0});
  EXPECT_EQ(w.vfx->StrokeAt(1)->Tint().a, 0.5f);
  EXPECT_EQ(w.vfx->StrokeAt(1)->GetTransform().Position(), Vec3(4, 1, 0)) << "from the destination back to the origin";
}

TEST(CombatEffects, ClearingAndDisablingStopEverything) {
  EffectsWorld w;
  w.vfx->PlayElimination({0, 1, 0}, false);
  w.vfx->PlayBlink({0, 1, 0}, {3, 1, 0});
  // The elimination gives one stroke and two rings, the blink two strokes and two rings.
  EXPECT_EQ(w.vfx->ActiveStrokes(), 3);
  EXPECT_EQ(w.vfx->ActiveRings(), 4);
  w.vfx->ClearTransientEffects();
  EXPECT_EQ(w.vfx->ActiveStrokes() + w.vfx->ActiveRings(), 0);
  // Something has to be playing again, or the check after disabling would pass with nothing to
  // stop.
  w.vfx->PlayCast({0, 1, 0}, {0, 0, 1}, SpellId::Blink);
  w.vfx->SetEnabled(false);
  EXPECT_EQ(w.vfx->ActiveStrokes() + w.vfx->ActiveRings(), 0);
}

// Without any hub, gameplay's forwarder still reaches the effect player for the calls that need
// no hub: the effect player registers the presentation when it wakes.
TEST(CombatEffects, GameplayReachesTheEffectPlayerWithoutAHub) {
  EffectsWorld w;
  // Expected totals: the repulse hit draws one stroke, the gravity well cast a stroke and a ring,
  // and the meteor telegraph a ring. That makes two of each.
  CombatFeedback::RepulseHit(nullptr, {0, 1, 0});
  CombatFeedback::AcceptedProjectileCast(std::uint8_t(SpellId::GravityWell), {0, 1, 0}, nullptr);
  CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::MeteorTelegraph, &w.vfx->Owner(), {0, 1, 0}, {2, 1, 0});
  // Calls that need the hub stay silent.
  CombatFeedback::Elimination(nullptr, {0, 1, 0});
  CombatFeedback::ForceOrbCast({0, 1, 0}, nullptr);
  EXPECT_EQ(w.vfx->ActiveStrokes(), 2);
  EXPECT_EQ(w.vfx->ActiveRings(), 2);
}

TEST(PresentationTables, ColoursPosesTiersDangerVelocityAndAccentNames) {
  const Color lilac{0.65f, 0.65f, 1.0f, 1.0f};
  // None, the first value tested past the known spells and a far larger one share the lilac
  // fallback, so a bad id still gets a visible, opaque colour.
  for (SpellId odd : {SpellId::None, SpellId(12), SpellId(200)}) {
    const Color c = PresentationProfile::SpellColor(odd);
    EXPECT_EQ(c.r, lilac.r);
    EXPECT_EQ(c.b, lilac.b);
    EXPECT_EQ(c.a, 1.0f);
  }
  EXPECT_EQ(PresentationProfile::SpellColor(SpellId::FireOrb).g, 0.38f);
  EXPECT_EQ(PresentationProfile::SpellColor(SpellId::Meteor).b, 0.06f);
  EXPECT_EQ(PresentationProfile::VoidColor(VoidTheme::Orvelle).r, PresentationProfile::VoidColor(VoidTheme(9)).r);
  EXPECT_EQ(PresentationProfile::VoidColor(VoidTheme::Orvelle).g, 0.35f);
  EXPECT_EQ(PresentationProfile::VoidColor(VoidTheme::Lava).b, 0.055f);

  EXPECT_EQ(PresentationProfile::Pose(SpellId::Repulse), CastPose::RadialCast);
  EXPECT_EQ(PresentationProfile::Pose(SpellId::Blink), CastPose::MobilityCast);
  EXPECT_EQ(PresentationProfile::Pose(SpellId::OrvelleShield), CastPose::SelfDefenseCast);
  EXPECT_EQ(PresentationProfile::Pose(SpellId::ElectricShock), CastPose::ForwardCast);
  EXPECT_EQ(PresentationProfile::Pose(SpellId::TimeRewind), CastPose::TemporalCast);
  EXPECT_EQ(PresentationProfile::Pose(SpellId::Meteor), CastPose::ForwardCast);

  // Lower bounds belong to the higher tier: 50 is already tier 1 and 150 already tier 3, while
  // values just below stay in the tier beneath.
  EXPECT_EQ(PresentationProfile::ImpactTier(49.99f), 0);
  EXPECT_EQ(PresentationProfile::ImpactTier(50), 1);
  EXPECT_EQ(PresentationProfile::ImpactTier(149.9f), 2);
  EXPECT_EQ(PresentationProfile::ImpactTier(150), 3);
  EXPECT_EQ(PresentationProfile::ImpactTier(300), 4);

  // Danger is 0 at 30 % health and 0.5 at 15 %. It is also 0, not full, at zero health, when the
  // first argument is false and when the maximum is 0.
  EXPECT_EQ(PresentationProfile::HealthDanger(true, 30, 100), 0.0f);
  EXPECT_FLOAT_EQ(PresentationProfile::HealthDanger(true, 15, 100), 0.5f);
  EXPECT_EQ(PresentationProfile::HealthDanger(true, 0, 100), 0.0f);
  EXPECT_EQ(PresentationProfile::HealthDanger(false, 5, 100), 0.0f);
  EXPECT_EQ(PresentationProfile::HealthDanger(true, 5, 0), 0.0f);

  // This step is only 15 units/s, below the speed cap of 18, so it is the distance covered that
  // marks it as a teleport.
  EXPECT_EQ(PresentationProfile::VisualVelocity({1.5f, 0, 0}, 0.1f), Vec3(0.0f)) << "a teleport";
  // The raw speed is 0.5 / 0.01 = 50, which the cap brings down to 18.
  EXPECT_FLOAT_EQ(engine::Magnitude(PresentationProfile::VisualVelocity({0.5f, 0, 0}, 0.01f)), 18.0f);
  EXPECT_EQ(PresentationProfile::VisualVelocity({0.1f, 0.3f, 0}, 0.1f), Vec3(1, 0, 0)) << "height change removed";
  // A time step this small yields zero velocity, not the capped speed that 0.1 / 0.0001 = 1000
  // would give.
  EXPECT_EQ(PresentationProfile::VisualVelocity({0.1f, 0, 0}, 0.0001f), Vec3(0.0f));

  for (const char* accent : {"HatBand", "ChestRune", "OrvelleCore", "FocusOrb", "PlayerCrest"}) {
    EXPECT_TRUE(PresentationProfile::IsIdentityAccent(accent)) << accent;
  }
  // Names are matched whole and not by fragment: "band" is refused although "HatBand" is accepted.
  for (const char* plain : {"Robe", "band", "Staff", ""}) EXPECT_FALSE(PresentationProfile::IsIdentityAccent(plain)) << plain;
}

}  // namespace
}  // namespace game
