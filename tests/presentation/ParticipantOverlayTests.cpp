// The status overlays around one wizard: which lines show in each state, their colours and
// motion, the meteor's fall, the Void and rewind pulses, and bad or vanishing input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "engine/render/TrailRenderer.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/PresentationProfile.h"
#include "ParticipantRig.h"

namespace {

using engine::Color;
using engine::Vec3;
using game::GameMode;
using game::VoidTheme;
using rig::ParticipantRig;

// The line overlays looked for by name under the visual root. The falling meteor is a solid body
// with no entry here, so tests check it separately through ActiveSelf().
const std::vector<std::string> Overlays = {"BarrierEquator", "BarrierArch",  "ImpactFragments",
                                           "VoidExposure",   "HealthDanger", "GravityWell",
                                           "GravityWellCore", "MeteorWarning", "MeteorCountdown"};

// An overlay that is missing counts the same as one that is hidden, because Shown() is false for
// both. The first test below proves that each line really exists.
std::set<std::string> ShownOverlays(const ParticipantRig& r) {
  std::set<std::string> shown;
  for (const auto& name : Overlays) {
    if (r.Shown(name.c_str())) shown.insert(name);
  }
  return shown;
}

// Compares channel by channel with a strict bound. A NaN in any channel makes its comparison
// false, so a non-finite colour never passes as near.
bool Near(const Color& a, const Color& b, float e = 1e-3f) {
  return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e && std::fabs(a.a - b.a) < e;
}

std::string Describe(const Color& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// The spot for both the meteor and the gravity well. It lies well away from the seat at (2, 1,
// -3), so points drawn around the participant by mistake would miss it clearly.
const Vec3 WellCenter{-4.0f, 0.5f, 4.0f};

struct OverlayCase {
  const char* name;
  // Runs on a rig whose constructor has already played one frame; the test plays one more before
  // it looks.
  std::function<void(ParticipantRig&)> setup;
  std::set<std::string> shown;
};

const std::vector<OverlayCase>& OverlayCases() {
  // Built on the first call, so the table does not depend on the order in which namespace-scope
  // objects are initialised.
  static const std::vector<OverlayCase> cases = {
      {"idle", [](ParticipantRig&) {}, {}},
      {"shielded", [](ParticipantRig& r) { r.Spells().SetShield(r.Clock() + 5.0); }, {"BarrierEquator", "BarrierArch"}},
      {"impact 99", [](ParticipantRig& r) { r.Impact().ApplyAuthoritativeImpact(99.0f); }, {}},
      {"high impact 100", [](ParticipantRig& r) { r.Impact().ApplyAuthoritativeImpact(100.0f); }, {"ImpactFragments"}},
      {"high impact 200", [](ParticipantRig& r) { r.Impact().ApplyAuthoritativeImpact(200.0f); }, {"ImpactFragments"}},
      {"knocked back to 150",
       [](ParticipantRig& r) {
         // The impact alone accounts for the fragments. The flash acts on the renderer tint and
         // must add no overlay line of its own.
         r.Impact().ApplyAuthoritativeImpact(150.0f);
         r.tint->Flash(Color::White(), 0.22f);
       },
       {"ImpactFragments"}},
      {"health 30", [](ParticipantRig& r) { r.Health().SetState(GameMode::OrvelleSurvival, 30.0f, false); }, {}},
      {"low health 15", [](ParticipantRig& r) { r.Health().SetState(GameMode::OrvelleSurvival, 15.0f, false); },
       {"HealthDanger"}},
      {"in the Void", [](ParticipantRig& r) { r.Health().SetState(GameMode::OrvelleSurvival, 80.0f, true); },
       {"VoidExposure"}},
      {"no health in SuddenSkorrun",
       [](ParticipantRig& r) { r.Health().SetState(GameMode::SuddenSkorrun, 10.0f, true); }, {}},
      {"meteor warning", [](ParticipantRig& r) { r.Spells().SetMeteor(WellCenter, 2.0f, r.Clock() + 1.5); },
       {"MeteorWarning", "MeteorCountdown"}},
      {"gravity well", [](ParticipantRig& r) { r.Spells().SetGravity(WellCenter, 3.0f, r.Clock() + 2.0); },
       {"GravityWell", "GravityWellCore"}},
      {"everything, eliminated: only the spells it placed",
       [](ParticipantRig& r) {
         // Switches every overlay on at once, then eliminates. The overlays tied to the body
         // (shield, fragments, danger, exposure) must go, while the ones placed in the world stay
         // until their spells end.
         r.Spells().SetShield(r.Clock() + 5.0);
         r.Impact().ApplyAuthoritativeImpact(250.0f);
         r.Health().SetState(GameMode::OrvelleSurvival, 5.0f, true);
         r.Spells().SetMeteor(WellCenter, 2.0f, r.Clock() + 1.5);
         r.Spells().SetGravity(WellCenter, 3.0f, r.Clock() + 2.0);
         r.Elimination().ApplyAuthoritativeElimination();
       },
       {"GravityWell", "GravityWellCore", "MeteorWarning", "MeteorCountdown"}},
  };
  return cases;
}

TEST(ParticipantOverlays, AreMadeHiddenUnderTheVisualWithTheEffectPlayersMaterial) {
  ParticipantRig r;
  ASSERT_TRUE(r.overlays->Built());
  for (const auto& name : Overlays) {
    // Looked up again for each name, and asserted before use because the checks below dereference
    // it.
    engine::LineRenderer* line = r.Line(name.c_str());
    ASSERT_NE(line, nullptr) << name;
    EXPECT_FALSE(line->Enabled()) << name;
    // 24 points on a closed loop are 15° apart, which the point indices used in these tests rely
    // on.
    EXPECT_EQ(line->PositionCount(), 24) << name;
    EXPECT_TRUE(line->Loop()) << name;
    EXPECT_FLOAT_EQ(line->StartWidth(), 0.045f) << name;
    EXPECT_EQ(line->SharedMaterial(), r.effects->RingMaterial()) << name;
  }
  // A line in local space moves with the participant; one in world space stays where the spell was
  // placed, however the participant moves.
  EXPECT_FALSE(r.Line("BarrierEquator")->UseWorldSpace());
  EXPECT_TRUE(r.Line("GravityWell")->UseWorldSpace());
  // Every third point of a broken ring sits at 80 % of its radius.
  EXPECT_NEAR(glm::length(engine::Flatten(r.Line("ImpactFragments")->GetPosition(0))), 0.52f, 1e-4f);
  // Point 0 is one of the pulled-in points, 0.65 × 0.8 = 0.52, while point 1 keeps the full 0.65.
  EXPECT_NEAR(glm::length(engine::Flatten(r.Line("ImpactFragments")->GetPosition(1))), 0.65f, 1e-4f);
  // The arch stands across the equator, stretched and raised.
  EXPECT_EQ(r.Line("BarrierArch")->GetTransform().LocalScale(), Vec3(1.0f, 1.4f, 1.0f));
  // Point 6 of 24 is a quarter turn, the top of the arch: -0.12 + 0.9 = 0.78. This is the raw
  // local point, so the 1.4 stretch on the transform is not in it.
  EXPECT_NEAR(r.Line("BarrierArch")->GetPosition(6).y, -0.12f + 0.9f, 1e-4f);
  engine::Entity* meteor = r.visualRoot->FindChild("FallingMeteor");
  ASSERT_NE(meteor, nullptr);
  EXPECT_FALSE(meteor->ActiveSelf());
  for (const char* chunk : {"MeteorChunkA", "MeteorChunkB", "MeteorChunkC"}) EXPECT_NE(meteor->FindChild(chunk), nullptr);
  EXPECT_NE(meteor->Find<engine::TrailRenderer>(), nullptr);
}

TEST(ParticipantOverlays, WithoutAnEffectPlayerTheLinesHaveNoMaterialAndStillShow) {
  // The other options keep their defaults. The rig's effects pointer is null here, so this test
  // must not go through it.
  ParticipantRig r({.effectPlayer = false});
  EXPECT_EQ(r.Line("BarrierEquator")->SharedMaterial(), nullptr);
  r.Spells().SetShield(r.Clock() + 5.0);
  r.Health().SetState(GameMode::OrvelleSurvival, 50.0f, true);
  // A whole second in the Void takes the overlays through many frames with no effect player to
  // call. The shield was given 5 s and is still up at the end.
  r.Run(1.0);
  EXPECT_TRUE(r.overlays->ShieldVisible());
  EXPECT_TRUE(r.overlays->ExposureVisible());
}

class OverlayTable : public testing::TestWithParam<OverlayCase> {};

// Each case gets a fresh rig. Comparing whole sets makes an overlay that should not be there fail
// just as a missing one does.
TEST_P(OverlayTable, ShowsExactlyTheOverlaysOfTheState) {
  ParticipantRig r;
  GetParam().setup(r);
  r.Frame();
  EXPECT_EQ(ShownOverlays(r), GetParam().shown);
  engine::Entity* meteor = r.visualRoot->FindChild("FallingMeteor");
  // The body must appear and vanish together with its warning ring.
  EXPECT_EQ(meteor->ActiveSelf(), GetParam().shown.count("MeteorWarning") == 1);
}

INSTANTIATE_TEST_SUITE_P(States, OverlayTable, testing::ValuesIn(OverlayCases()),
                         [](const testing::TestParamInfo<OverlayCase>& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "impact 99" becomes "impact_99". Two cases must not become
                           // equal this way. The cast matters because std::isalnum is undefined
                           // for a negative char.
                           for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(ParticipantOverlays, ImpactTiersAndFragmentColours) {
  struct Row {
    float impact;
    int tier;
  };
  // Values on both sides of the step at 100, and past the top tier: 200 and 300 both give 4. The
  // tint's DangerTier() is a separate scale that stops at 3.
  for (const Row row : {Row{0.0f, 0}, Row{99.0f, 1}, Row{100.0f, 2}, Row{150.0f, 3}, Row{200.0f, 4}, Row{300.0f, 4}}) {
    ParticipantRig r;
    r.Impact().ApplyAuthoritativeImpact(row.impact);
    r.Frame();
    EXPECT_EQ(r.overlays->ImpactTier(), row.tier) << row.impact;
    // Tiers 0 and 1 draw no fragments, so there is no colour or spin to check.
    if (row.tier < 2) continue;
    // Spreads tiers 2, 3 and 4 over 1/3, 2/3 and 1. At tier 4 the colour is (1, 0.22, 0.08) with
    // alpha 0.22 + 0.48 = 0.70.
    const float d = std::clamp((float(row.tier) - 1.0f) / 3.0f, 0.0f, 1.0f);
    const Color expected{1.0f, 0.7f - 0.48f * d, 0.16f - 0.08f * d, 0.22f + 0.12f * float(row.tier)};
    EXPECT_TRUE(Near(r.Line("ImpactFragments")->StartColor(), expected)) << row.impact << " "
                                                                            << Describe(r.Line("ImpactFragments")->StartColor());
    const float t = r.Now();
    const float angle = engine::AngleBetween(r.Line("ImpactFragments")->GetTransform().LocalRotation(),
                                             engine::IdentityRotation());
    // The spin follows game time directly and speeds up with the tier, from 20° per second at tier
    // 2 to 28° at tier 4.
    EXPECT_NEAR(angle, std::fmod(t * (12.0f + 4.0f * float(row.tier)), 360.0f), 0.05f);
  }
}

TEST(ParticipantOverlays, HealthDangerRampsBelowThirtyPercent) {
  struct Row {
    float health;
    float danger;
  };
  // Danger is the share of the last 30 points already lost: at 15 it is (30 - 15) / 30 = 0.5, at 3
  // it is 0.9. At exactly 30 it is still 0.
  for (const Row row : {Row{100.0f, 0.0f}, Row{30.0f, 0.0f}, Row{15.0f, 0.5f}, Row{3.0f, 0.9f}}) {
    ParticipantRig r;
    r.Health().SetState(GameMode::OrvelleSurvival, row.health, false);
    r.Frame();
    EXPECT_NEAR(r.overlays->HealthDanger(), row.danger, 1e-4f) << row.health;
    if (row.danger <= 0.0f) continue;
    const Color c = r.Line("HealthDanger")->StartColor();
    // The alpha breathes between 0.13 and 0.37 times the danger, so it has to be worked out for
    // this frame's time.
    EXPECT_NEAR(c.a, row.danger * (0.25f + 0.12f * std::sin(3.0f * r.Now())), 1e-4f);
    // Alpha is set to 1 on purpose, to compare only the red, green and blue; the line above has
    // checked the alpha.
    EXPECT_TRUE(Near(c.WithAlpha(1.0f), {1.0f, 0.25f, 0.25f, 1.0f}));
  }
}

TEST(ParticipantOverlays, TheShieldFadesOverAFifthOfASecondAndFlashesWhiteOnABlock) {
  ParticipantRig r({.id = 2});
  // Short enough to run out within the test, yet long enough for the block flash to start and end
  // while the shield is still up.
  r.Spells().SetShield(r.Clock() + 0.5);
  r.Frame();
  const Color accent = game::NetworkParticipantPresentation::AccentColor(2);
  EXPECT_TRUE(Near(r.Line("BarrierEquator")->StartColor(), engine::Lerp(accent, Color::White(), 0.3f).WithAlpha(0.55f)));
  // The flash raises the share of white from 0.3 to 0.9 and leaves the alpha at 0.55.
  r.overlays->Block();
  r.Frame();
  EXPECT_TRUE(Near(r.Line("BarrierArch")->StartColor(), engine::Lerp(accent, Color::White(), 0.9f).WithAlpha(0.55f)))
      << "a block whitens the barrier";
  // Outlasts the flash, but only about 0.28 s of the shield's 0.5 s have gone, so a return to the
  // resting colour is not yet the fade.
  r.Run(0.25);
  EXPECT_TRUE(Near(r.Line("BarrierArch")->StartColor(), engine::Lerp(accent, Color::White(), 0.3f).WithAlpha(0.55f)))
      << "for 0.2 s";
  // The shield ends at 0.5 s; the barrier fades over the next 0.2 s, then hides.
  while (r.Spells().ShieldActive()) r.Frame();
  // The loop stops as soon as gameplay says the shield is over; one more frame makes sure the
  // overlay has drawn a fading step.
  r.Frame();
  EXPECT_TRUE(r.overlays->ShieldVisible());
  const float firstFade = r.Line("BarrierEquator")->StartColor().a;
  EXPECT_LT(firstFade, 0.55f);
  // An even fade from 0.55 over 0.2 s loses about 0.046 a frame, so one or two frames of fading
  // stay above 0.4.
  EXPECT_GT(firstFade, 0.4f);
  r.Run(0.1);
  EXPECT_LT(r.Line("BarrierEquator")->StartColor().a, firstFade);
  // With the frames before it this makes about 0.24 s since the shield ended, past the 0.2 s fade.
  r.Run(0.12);
  EXPECT_FALSE(r.overlays->ShieldVisible());
  EXPECT_FALSE(r.Shown("BarrierEquator"));
}

TEST(ParticipantOverlays, ABarrierWithoutAnIdentityIsCyan) {
  ParticipantRig r;
  // The presentation sits on the same entity as the spell state here, with no identity and no
  // separate visual root, so its lines become children of that entity.
  engine::Entity& lone = r.world.GetScene().CreateEntity("Lone");
  lone.Add<game::ParticipantSpellState>().SetShield(r.Clock() + 5.0);
  auto& overlays = lone.Add<game::ParticipantStatePresentation>();
  r.Frame();
  EXPECT_TRUE(overlays.ShieldVisible());
  EXPECT_TRUE(Near(lone.FindChild("BarrierEquator")->Find<engine::LineRenderer>()->StartColor(),
                   engine::Lerp(Color{0.0f, 1.0f, 1.0f, 1.0f}, Color::White(), 0.3f).WithAlpha(0.55f)));
}

// Each theme's arena, taken from the catalog by its id (Orvelle: no arena at all).
struct ThemeCase {
  VoidTheme theme;
  // With 0 the rig makes no arena controller, and the overlays must settle on the Orvelle theme.
  int arenaId;
};

class VoidThemeTable : public testing::TestWithParam<ThemeCase> {};

TEST_P(VoidThemeTable, TheExposureRingTakesTheThemesColourAndMotion) {
  const ThemeCase c = GetParam();
  ParticipantRig r({.arenaId = c.arenaId});
  r.Health().SetState(GameMode::OrvelleSurvival, 70.0f, true);
  r.Frame();
  EXPECT_EQ(r.overlays->Theme(), c.theme);
  EXPECT_TRUE(r.overlays->ExposureVisible());
  engine::LineRenderer* ring = r.Line("VoidExposure");
  EXPECT_TRUE(Near(ring->StartColor(), game::PresentationProfile::VoidColor(c.theme).WithAlpha(0.65f)))
      << Describe(ring->StartColor());
  // Tilted 35° in the Vacuum, level elsewhere; turning backwards in Poison.
  const Vec3 up = engine::Rotate(ring->GetTransform().LocalRotation(), engine::Up);
  // The angle between the ring's own up axis and the vertical. Rounding can push up.y slightly
  // past 1, where std::acos returns NaN, hence the clamp.
  EXPECT_NEAR(std::acos(std::clamp(up.y, -1.0f, 1.0f)) * engine::Rad2Deg, c.theme == VoidTheme::Vacuum ? 35.0f : 0.0f,
              0.05f);
  // Follows one axis of the ring over a single frame. The sign of the cross product's y tells
  // which way it turned, and flattening first takes out the Vacuum's tilt.
  const Vec3 before = engine::Rotate(ring->GetTransform().LocalRotation(), engine::Right);
  r.Frame();
  const Vec3 after = engine::Rotate(ring->GetTransform().LocalRotation(), engine::Right);
  const float turn = glm::cross(engine::Flatten(before), engine::Flatten(after)).y;
  if (c.theme == VoidTheme::Poison) {
    EXPECT_LT(turn, 0.0f) << "Poison turns the other way";
  } else {
    EXPECT_GT(turn, 0.0f);
  }
  // The Vacuum pulls inward once a second; the others breathe around full size.
  const float scale = ring->GetTransform().LocalScale().x;
  // Read after the last frame, so it is the same time the ring's scale was worked out from.
  const float t = r.Now();
  if (c.theme == VoidTheme::Vacuum) {
    // Shrinks from 1 to 0.88 over each second and jumps back: at t = 2.5 the scale is 1 - 0.12 ×
    // 0.5 = 0.94.
    EXPECT_NEAR(scale, 1.0f - 0.12f * (t - std::floor(t)), 1e-4f);
  } else {
    EXPECT_NEAR(scale, 1.0f + 0.05f * std::sin(2.0f * t), 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, VoidThemeTable,
                         testing::Values(ThemeCase{VoidTheme::Orvelle, 0}, ThemeCase{VoidTheme::Lava, 101},
                                         ThemeCase{VoidTheme::Poison, 102}, ThemeCase{VoidTheme::Vacuum, 103},
                                         ThemeCase{VoidTheme::Storm, 104}),
                         [](const testing::TestParamInfo<ThemeCase>& info) {
                           return std::string(game::ToString(info.param.theme));
                         });

TEST(ParticipantOverlays, VoidDamageEveryFramePlaysOnePulseStrokeEvery065Seconds) {
  ParticipantRig r;
  float health = 100.0f;
  int pulses = 0;
  int playing = 0;
  // The run stops just before a fourth pulse, which would be due at 1.95 s. Health drops by 22.8
  // in total, so it never comes near zero.
  for (int frame = 0; frame < 114; ++frame) {  // 1.9 s
    health -= 0.2f;
    r.Health().SetState(GameMode::OrvelleSurvival, health, true);
    r.Frame();
    const int now = r.effects->ActiveStrokes();
    // A stroke stays active for several frames, so a pulse is counted only in the frame where the
    // number of strokes rises.
    if (now > playing) ++pulses;
    playing = now;
  }
  EXPECT_EQ(pulses, 3) << "at 0, 0.65 and 1.3 s";
  // Standing safe, or losing no health, plays none.
  r.Health().SetState(GameMode::OrvelleSurvival, health, false);
  // Long enough for the last pulse to run out, so that the final count can be exactly zero.
  r.Run(1.0);
  // A real loss of health, but outside the Void: losing health alone must not start the pulse.
  r.Health().SetState(GameMode::OrvelleSurvival, health - 5.0f, false);
  r.Frame();
  EXPECT_EQ(r.effects->ActiveStrokes(), 0);
}

TEST(ParticipantOverlays, ARewindThatRestoresHealthPlaysOneRecoveryPulse) {
  ParticipantRig r;
  r.Health().SetState(GameMode::OrvelleSurvival, 40.0f, false);
  // Lets the overlays see 40 first, so that the next value counts as a rise.
  r.Frame();
  // Health that rises without a rewind running plays nothing...
  r.Health().SetState(GameMode::OrvelleSurvival, 60.0f, false);
  // Longer than the half-second window, so this rise has expired and cannot be paired with the
  // rewind cast later.
  r.Run(0.6);
  EXPECT_EQ(r.overlays->TemporalRecoveryPulses(), 0);
  // ...and a rewind within half a second of the rise plays exactly one.
  r.Health().SetState(GameMode::OrvelleSurvival, 80.0f, false);
  // The rise is seen one frame before the cast, which proves that the two need not fall in the
  // same frame.
  r.Frame();
  r.animation->PlayCast(game::SpellId::TimeRewind);
  const int before = r.effects->ActiveStrokes();
  r.Frame();
  EXPECT_EQ(r.overlays->TemporalRecoveryPulses(), 1);
  EXPECT_EQ(r.effects->ActiveStrokes(), before + 1);
  // Still within half a second of the rise, so nothing but the pulse already played holds back a
  // second one.
  r.Run(0.3);
  EXPECT_EQ(r.overlays->TemporalRecoveryPulses(), 1);
  // An eliminated participant gets none.
  r.Health().SetState(GameMode::OrvelleSurvival, 90.0f, false);
  // The same rise and cast as before; only the elimination differs, so it alone must stop the
  // pulse.
  r.Elimination().ApplyAuthoritativeElimination();
  r.animation->PlayCast(game::SpellId::TimeRewind);
  r.Run(0.3);
  EXPECT_EQ(r.overlays->TemporalRecoveryPulses(), 1);
}

TEST(ParticipantOverlays, TheMeteorFallsOntoItsMarkAsTheCountdownClosesAtImpact) {
  ParticipantRig r;
  const float radius = 2.0f;
  r.Spells().SetMeteor(WellCenter, radius, r.Clock() + 1.5);
  r.Frame();
  engine::Entity* body = r.visualRoot->FindChild("FallingMeteor");
  ASSERT_TRUE(body->ActiveSelf());
  // More than 0.9 s left: the ring at full radius, the body waiting at its start point.
  engine::LineRenderer* countdown = r.Line("MeteorCountdown");
  // Point 0 lies straight along +x from the centre, so the radius can be read directly from its
  // position.
  EXPECT_NEAR(glm::distance(countdown->GetPosition(0), WellCenter + Vec3(radius, 0.09f, 0.0f)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(body->GetTransform().Position(), WellCenter + Vec3(-3.8f, 13.0f, 2.7f)), 0.0f, 1e-4f);
  EXPECT_NEAR(body->GetTransform().LocalScale().x, 0.72f, 1e-5f);
  // The warning ring: alternate points pulled in to 88 %.
  engine::LineRenderer* warning = r.Line("MeteorWarning");
  // Odd points are pulled in to 0.88 × 2 = 1.76 and the ring floats 0.07 above the ground, hence
  // the hypotenuse.
  EXPECT_NEAR(glm::distance(warning->GetPosition(1), WellCenter), std::hypot(0.88f * radius, 0.07f), 1e-4f);
  EXPECT_TRUE(Near(warning->StartColor(), game::PresentationProfile::SpellColor(game::SpellId::Meteor).WithAlpha(0.95f)));
  // The trail starts where the body first shows: no streak from where it last was.
  auto* trail = body->Find<engine::TrailRenderer>();
  for (int i = 0; i < trail->PointCount(); ++i) {
    EXPECT_NEAR(glm::distance(trail->PointPosition(i), body->GetTransform().Position()), 0.0f, 1e-4f);
  }
  // Halfway through the fall the body is halfway down (eased) and the ring at half radius.
  while (r.Spells().MeteorImpactsAt() - r.Clock() > 0.45) r.Frame();
  // Frames do not land exactly on 0.45 s, so the expected share comes from the clock: with 0.44 s
  // left it is 0.44 / 0.9 = 0.49, a ring radius of 0.98.
  const float remaining = std::clamp(float((r.Spells().MeteorImpactsAt() - r.Clock()) / 0.9), 0.0f, 1.0f);
  EXPECT_NEAR(glm::distance(countdown->GetPosition(0), WellCenter + Vec3(0.0f, 0.09f, 0.0f)), remaining * radius, 1e-3f);
  // Just before impact: nearly closed, the body nearly on its mark at nearly 1.08 scale.
  while (r.Spells().MeteorImpactsAt() - r.Clock() > 1.0 / 60.0) r.Frame();
  // At most one frame is left, 0.0167 / 0.9 = 0.019 of the full radius, which is well under the
  // bound.
  EXPECT_LT(glm::distance(countdown->GetPosition(0), WellCenter + Vec3(0.0f, 0.09f, 0.0f)), 0.05f * radius);
  // The bound is tight enough to prove the easing. The fall is about 13.4 long, so at an even
  // speed the body could still be 0.25 away in this frame.
  EXPECT_LT(glm::distance(body->GetTransform().Position(), WellCenter + Vec3(0.0f, 0.48f, 0.0f)), 0.02f);
  EXPECT_NEAR(body->GetTransform().LocalScale().x, 1.08f, 0.01f);
  // At impact the meteor is over: everything goes.
  r.Run(0.05);
  // The extra 0.05 s is three frames, enough to cross the moment of impact.
  EXPECT_FALSE(body->ActiveSelf());
  EXPECT_FALSE(r.Shown("MeteorWarning"));
  EXPECT_FALSE(r.Shown("MeteorCountdown"));
}

TEST(ParticipantOverlays, TheGravityWellTurnsAroundItsCentre) {
  ParticipantRig r;
  const float radius = 3.0f;
  r.Spells().SetGravity(WellCenter, radius, r.Clock() + 2.0);
  r.Frame();
  const float t = r.Now();
  engine::LineRenderer* outer = r.Line("GravityWell");
  const float a = 0.35f * t;  // point 0
  // 0.9 is the inset of this point, and the rest swings between 0.88 and 1. With radius 3 the
  // point therefore moves between about 2.38 and 2.7 from the centre.
  const float k = 0.9f * (0.94f + 0.06f * std::sin(7.0f * t));
  EXPECT_NEAR(glm::distance(outer->GetPosition(0), WellCenter + Vec3(std::cos(a) * radius * k, 0.05f, std::sin(a) * radius * k)),
              0.0f, 1e-4f);
  engine::LineRenderer* inner = r.Line("GravityWellCore");
  // Only the distance is measured, 0.38 × 3 = 1.14, so the turn of the inner ring does not affect
  // the check.
  EXPECT_NEAR(glm::length(engine::Flatten(inner->GetPosition(5) - WellCenter)), 0.38f * radius, 1e-4f);
  const Color well = game::PresentationProfile::SpellColor(game::SpellId::GravityWell);
  EXPECT_TRUE(Near(outer->StartColor(), well.WithAlpha(0.88f)));
  EXPECT_TRUE(Near(inner->StartColor(), engine::Lerp(well, Color::White(), 0.45f).WithAlpha(0.92f)));
  r.Run(2.1);
  EXPECT_FALSE(r.Shown("GravityWell"));
}

TEST(ParticipantOverlays, DisablingHidesEverythingAndForgetsTheBarrierState) {
  ParticipantRig r;
  r.Spells().SetShield(r.Clock() + 5.0);
  r.Spells().SetMeteor(WellCenter, 2.0f, r.Clock() + 3.0);
  r.Impact().ApplyAuthoritativeImpact(200.0f);
  r.Frame();
  r.overlays->SetEnabled(false);
  // No frame runs in between, so disabling has to hide the lines itself and cannot leave it to the
  // next update.
  EXPECT_TRUE(ShownOverlays(r).empty());
  EXPECT_FALSE(r.visualRoot->FindChild("FallingMeteor")->ActiveSelf());
  r.overlays->SetEnabled(true);
  r.Frame();
  // The spells and the impact live in the gameplay components, which were not disabled, so one
  // frame is enough to bring everything back.
  EXPECT_EQ(ShownOverlays(r), (std::set<std::string>{"BarrierEquator", "BarrierArch", "ImpactFragments", "MeteorWarning",
                                                      "MeteorCountdown"}));
}

TEST(ParticipantOverlays, ANonFinitePositionPlaysNoStrokeAndBreaksNothing) {
  ParticipantRig r;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  r.participant->GetTransform().SetPosition({nan, 1.0f, std::numeric_limits<float>::infinity()});
  r.Health().SetState(GameMode::OrvelleSurvival, 50.0f, true);
  r.Frame();
  // A drop from 50 to 40 in the Void would normally play a pulse; the participant's position is
  // the reason none may start.
  r.Health().SetState(GameMode::OrvelleSurvival, 40.0f, true);
  r.Frame();
  EXPECT_TRUE(r.overlays->ExposureVisible());
  EXPECT_EQ(r.effects->ActiveStrokes(), 0);
  // Gameplay never stores a non-finite spell centre, so a bad value cannot draw a wild ring.
  r.Spells().SetGravity({nan, 0.0f, 0.0f}, nan, std::numeric_limits<double>::infinity());
  // Both the centre and the radius are NaN and the end time is infinite, so accepting any of it
  // would leave a broken ring up for good.
  r.Frame();
  EXPECT_FALSE(r.Shown("GravityWell"));
}

TEST(ParticipantOverlays, LinesDestroyedUnderneathAreSkipped) {
  ParticipantRig r;
  r.world.GetScene().Destroy(*r.visualRoot->FindChild("BarrierEquator"));
  r.world.GetScene().Destroy(*r.visualRoot->FindChild("FallingMeteor"));
  // Lets the destruction finish before the spells ask for the lines that are gone.
  r.Frame();
  r.Spells().SetShield(r.Clock() + 5.0);
  r.Spells().SetMeteor(WellCenter, 2.0f, r.Clock() + 1.0);
  // Stops halfway through the meteor's 1 s, while the overlays would still be moving the destroyed
  // body.
  r.Run(0.5);
  EXPECT_TRUE(r.overlays->ShieldVisible());
  EXPECT_TRUE(r.Shown("BarrierArch"));
  EXPECT_TRUE(r.Shown("MeteorWarning"));
  // And the participant's own components going away mid-match.
  r.world.GetScene().Destroy(r.Health());
  // From here on r.Health() and r.Spells() must not be called, because Get() dereferences what it
  // finds without a check.
  r.world.GetScene().Destroy(r.Spells());
  // Longer than the 0.2 s fade, so the barrier has time to go out after its spell state is gone.
  r.Run(0.3);
  EXPECT_FALSE(r.overlays->ShieldVisible());
  EXPECT_FALSE(r.overlays->ExposureVisible());
}

}  // namespace
