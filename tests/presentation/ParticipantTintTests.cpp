// The renderer tint: base colours, the identity accent (kept through every re-caching), the
// impact danger pulse by tier, and hit flashes; and a tint whose renderers vanish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/render/ShaderProperty.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/PresentationProfile.h"
#include "ParticipantRig.h"

namespace {

using engine::Color;
using rig::ParticipantRig;

Color Shown(const engine::Renderer& r, engine::ShaderPropertyId id = engine::ShaderProperty::BaseColor) {
  return r.PropertyBlock().GetColor(id, Color::Clear());
}

bool Near(const Color& a, const Color& b, float e = 1e-3f) {
  return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e && std::fabs(a.a - b.a) < e;
}

Color MaterialColor(const ParticipantRig& r, const char* part) {
  return r.PartNamed(part)->SharedMaterial()->GetColor(engine::ShaderProperty::BaseColor);
}

const Color Accent = game::NetworkParticipantPresentation::AccentColor(2);

TEST(ParticipantTint, CachesEachRenderersMaterialColourAndShowsItAtRest) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  ASSERT_EQ(r.tint->BaseColors().size(), r.parts.size());
  for (std::size_t i = 0; i < r.parts.size(); ++i) {
    EXPECT_TRUE(Near(r.tint->BaseColors()[i], rig::WizardParts()[i].color)) << rig::WizardParts()[i].name;
    EXPECT_TRUE(Near(Shown(*r.parts[i]), rig::WizardParts()[i].color));
    EXPECT_TRUE(Near(Shown(*r.parts[i], engine::ShaderProperty::EmissionColor), rig::WizardParts()[i].color * 0.12f));
  }
}

TEST(ParticipantTint, TakesBaseColourThenColourThenWhite) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  engine::Scene& scene = r.world.GetScene();
  auto withColor = std::make_shared<engine::Material>("Old");
  withColor->SetColor("_Color", Color{0.1f, 0.2f, 0.3f, 1.0f});
  auto& a = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "A", withColor);
  auto& b = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "B", std::make_shared<engine::Material>("Bare"));
  auto& c = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "C");
  r.tint->Configure(std::vector<engine::Ref<engine::Renderer>>{a.Find<engine::MeshRenderer>(), b.Find<engine::MeshRenderer>(),
                                                               c.Find<engine::MeshRenderer>()});
  EXPECT_TRUE(Near(r.tint->BaseColors()[0], {0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_TRUE(Near(r.tint->BaseColors()[1], Color::White()));
  EXPECT_TRUE(Near(r.tint->BaseColors()[2], Color::White()));
  // Configured with one renderer, or none (then its object's own renderer, here none).
  r.tint->Configure(a.Find<engine::MeshRenderer>());
  EXPECT_EQ(r.tint->Renderers().size(), 1u);
  r.tint->Configure(static_cast<engine::Renderer*>(nullptr));
  EXPECT_TRUE(r.tint->Renderers().empty());
  r.tint->Flash(Color::White(), 0.2f);
  r.Frame();  // nothing to tint, nothing breaks
  // On an object with a renderer of its own, that one is tinted.
  auto& own = engine::CreatePrimitive(scene, engine::PrimitiveType::Sphere, "Own", withColor);
  auto& ownTint = own.Add<game::ParticipantVisualFeedback>();
  ASSERT_EQ(ownTint.Renderers().size(), 1u);
  EXPECT_EQ(ownTint.Renderers()[0].Get(), own.Find<engine::MeshRenderer>());
}

TEST(ParticipantTint, TheIdentityAccentGoesOnAccentPartsOnly) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  r.tint->SetIdentityColor(Accent);
  for (const rig::Part& part : rig::WizardParts()) {
    const bool accent = game::PresentationProfile::IsIdentityAccent(part.name);
    EXPECT_TRUE(Near(Shown(*r.PartNamed(part.name)), accent ? Accent : part.color)) << part.name;
  }
  EXPECT_TRUE(game::PresentationProfile::IsIdentityAccent("OrvelleCore"));
  EXPECT_TRUE(game::PresentationProfile::IsIdentityAccent("PlayerCrest"));
  EXPECT_FALSE(game::PresentationProfile::IsIdentityAccent("orb"));
}

// Re-caching the base colours used to drop the accent: the parts went back to their material
// colours on every enable and every Configure.
TEST(ParticipantTint, TheIdentityAccentSurvivesReEnablingAndReconfiguring) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  r.tint->SetIdentityColor(Accent);
  struct Step {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"disable and enable", [&] {
         r.tint->SetEnabled(false);
         r.tint->SetEnabled(true);
       }},
      {"Configure with the same renderers", [&] { r.tint->Configure(r.tint->Renderers()); }},
      {"Configure with fewer renderers", [&] {
         r.tint->Configure(std::vector<engine::Ref<engine::Renderer>>{r.PartNamed("Robe"), r.PartNamed("HatBand")});
       }},
  };
  for (const Step& step : steps) {
    step.act();
    r.Frame();
    EXPECT_TRUE(Near(Shown(*r.PartNamed("HatBand")), Accent)) << step.name;
    EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe")), MaterialColor(r, "Robe"))) << step.name;
  }
  // A later accent replaces the first.
  const Color other = game::NetworkParticipantPresentation::AccentColor(0);
  r.tint->SetIdentityColor(other);
  r.tint->SetEnabled(false);
  r.tint->SetEnabled(true);
  EXPECT_TRUE(Near(Shown(*r.PartNamed("HatBand")), other));
}

struct TierCase {
  float impact;
  int tier;
  float amplitude;
  float emission;  // k
};

class TintTierTable : public testing::TestWithParam<TierCase> {};

TEST_P(TintTierTable, ImpactSetsTheDangerTierAndItsPulse) {
  const TierCase c = GetParam();
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  r.Impact().ApplyAuthoritativeImpact(c.impact);
  r.Frame();
  EXPECT_EQ(r.tint->DangerTier(), c.tier);
  const float speed = c.tier == 3 ? r.tint->dangerPulseSpeed : r.tint->subtlePulseSpeed;
  const float p = c.amplitude * (0.5f + 0.5f * std::sin(speed * r.world.GetTime().UnscaledTime()));
  const Color base = MaterialColor(r, "Robe");
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe")), engine::Lerp(base, Color::White(), p)));
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe"), engine::ShaderProperty::Color), engine::Lerp(base, Color::White(), p)));
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe"), engine::ShaderProperty::EmissionColor), base * (p + c.emission)));
  // The pulse keeps moving frame after frame while the tier is above 0.
  const Color first = Shown(*r.PartNamed("Robe"));
  r.Run(0.2);
  EXPECT_EQ(Near(Shown(*r.PartNamed("Robe")), first, 1e-5f), c.tier == 0);
}

INSTANTIATE_TEST_SUITE_P(Tiers, TintTierTable,
                         testing::Values(TierCase{0.0f, 0, 0.0f, 0.12f}, TierCase{49.9f, 0, 0.0f, 0.12f},
                                         TierCase{50.0f, 1, 0.08f, 0.35f}, TierCase{100.0f, 2, 0.16f, 0.75f},
                                         TierCase{150.0f, 3, 0.28f, 1.35f}, TierCase{200.0f, 3, 0.28f, 1.35f},
                                         TierCase{300.0f, 3, 0.28f, 1.35f}));

TEST(ParticipantTint, AHitFlashFadesBackToTheBaseColourAndIsRedrawnOnceAfter) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  const Color base = MaterialColor(r, "Robe");
  const Color red{1.0f, 0.0f, 0.0f, 1.0f};
  r.tint->Flash(red, 0.3f);
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe")), red)) << "full strength at once";
  r.Run(0.15);
  const Color half = Shown(*r.PartNamed("Robe"));
  EXPECT_GT(half.r, base.r + 0.2f);
  EXPECT_LT(half.r, 0.9f);
  r.Run(0.2);
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe")), base)) << "the frame after the flash restores the base colour";
  // A zero or negative duration still flashes for a hundredth of a second.
  r.tint->Flash(red, -1.0f);
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe")), red));
  r.Frame();
  r.Frame();
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe")), base));
}

TEST(ParticipantTint, AFlashRunsOnRealTimeThroughAPause) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  r.world.GetTime().SetTimeScale(0.0f);
  r.tint->Flash(Color::White(), 0.2f);
  r.Run(0.3);
  EXPECT_TRUE(Near(Shown(*r.PartNamed("Robe")), MaterialColor(r, "Robe")));
}

TEST(ParticipantTint, NonFiniteInputIsIgnored) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Color before = Shown(*r.PartNamed("HatBand"));
  r.tint->SetIdentityColor({nan, 0.5f, 0.5f, 1.0f});
  r.tint->Flash({1.0f, nan, 0.0f, 1.0f}, 0.2f);
  r.tint->Flash(Color::White(), std::numeric_limits<float>::infinity());
  r.tint->Flash(Color::White(), nan);
  r.Run(0.1);
  EXPECT_TRUE(Near(Shown(*r.PartNamed("HatBand")), before));
  for (auto* part : r.parts) {
    const Color c = Shown(*part);
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a));
  }
}

TEST(ParticipantTint, ARendererDestroyedMidMatchIsSkipped) {
  ParticipantRig r(ParticipantRig::Options{.id = -1});  // no seat identity: the wizard tints nothing at start
  r.tint->SetIdentityColor(Accent);
  engine::MeshRenderer* robe = r.PartNamed("Robe");
  r.parts.erase(std::find(r.parts.begin(), r.parts.end(), robe));
  r.world.GetScene().Destroy(robe->Owner());
  r.tint->Flash(Color::White(), 0.1f);  // while the destruction is pending
  r.Frame();                            // gone now
  r.tint->Flash(Color::White(), 0.1f);
  r.Impact().ApplyAuthoritativeImpact(180.0f);
  r.Run(0.2);
  r.tint->SetEnabled(false);
  r.tint->SetEnabled(true);
  EXPECT_TRUE(Near(Shown(*r.PartNamed("HatBand")), engine::Lerp(Accent, Color::White(), 0.0f), 0.3f));
  EXPECT_EQ(r.tint->DangerTier(), 3);
}

}  // namespace
