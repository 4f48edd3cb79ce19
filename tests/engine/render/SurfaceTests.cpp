/*
 * Checks how a material and an optional per-object block combine into the final surface values
 * used for drawing. Properties are stored by id, and a name leads to the same id. Resolve then
 * picks each value separately, with the block ahead of the material and a default when neither has
 * it. The tests cover that order for base colour, emission and warning, and also bad numbers and
 * transparency.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/SurfaceParameters.h"

namespace {

using engine::Color;
using engine::Material;
using engine::MaterialPropertyBlock;
using engine::SurfaceParameters;
namespace Prop = engine::ShaderProperty;

TEST(ShaderProperty, NameAndIdAddressTheSameValue) {
  // Ids can be computed at compile time, so a wrong constant or a clash between these pairs stops
  // the build.
  static_assert(engine::PropertyToId("_BaseColor") == Prop::BaseColor);
  static_assert(Prop::BaseColor != Prop::Color && Prop::Warning != Prop::WarningColor);
  Material material;
  material.SetColor("_WarningColor", {1, 0, 0});
  EXPECT_TRUE(material.HasProperty(Prop::WarningColor));
  EXPECT_EQ(material.GetColor(Prop::WarningColor), Color(1, 0, 0));
  EXPECT_FALSE(material.HasProperty("_BaseColor"));
  // Reading a property that was not set returns the caller's fallback.
  EXPECT_EQ(material.GetColor("_BaseColor", Color::White()), Color::White());
}

TEST(SurfaceParameters, BlockOverMaterialBaseColorOverColorElseWhite) {
  const Color red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1}, grey{0.5f, 0.5f, 0.5f};
  struct Case {
    const char* name;
    bool materialBase, materialColor, blockBase, blockColor;
    Color expected;
  };
  // Each of the four sources has its own colour, so the result shows which one won. In the fourth
  // case the block's _Color gives grey although the material has a _BaseColor: the block is
  // searched completely before the material.
  const Case cases[] = {
      {"nothing set", false, false, false, false, Color::White()},
      {"material _Color", false, true, false, false, green},
      {"material _BaseColor wins over its _Color", true, true, false, false, red},
      {"block _Color over material", true, true, false, true, grey},
      {"block _BaseColor over block _Color", true, true, true, true, blue},
  };
  for (const Case& c : cases) {
    Material material;
    if (c.materialBase) material.SetColor(Prop::BaseColor, red);
    if (c.materialColor) material.SetColor(Prop::Color, green);
    MaterialPropertyBlock block;
    if (c.blockBase) block.SetColor(Prop::BaseColor, blue);
    if (c.blockColor) block.SetColor(Prop::Color, grey);
    EXPECT_EQ(SurfaceParameters::Resolve(&material, &block).baseColor, c.expected) << c.name;
  }
  // Both pointers may be null, and the result is then plain white.
  EXPECT_EQ(SurfaceParameters::Resolve(nullptr, nullptr).baseColor, Color::White());
}

TEST(SurfaceParameters, EmissionAndWarningComeFromBlockThenMaterial) {
  auto material = Material::Lit("Region", {0.4f, 0.4f, 0.4f}, {0.1f, 0.1f, 0.1f});
  material->SetFloat(Prop::Warning, 0.0f);
  material->SetColor(Prop::WarningColor, {1, 0.2f, 0});
  MaterialPropertyBlock block;
  block.SetFloat("_Warning", 1.0f);
  block.SetColor(Prop::EmissionColor, {0.3f, 0, 0});
  const SurfaceParameters s = SurfaceParameters::Resolve(material.get(), &block);
  EXPECT_FLOAT_EQ(s.warning, 1.0f);
  // The block sets no warning colour, so this one still comes from the material while the warning
  // amount comes from the block.
  EXPECT_EQ(s.warningColor, Color(1, 0.2f, 0));
  EXPECT_EQ(s.emission, Color(0.3f, 0, 0));
  EXPECT_EQ(s.baseColor, Color(0.4f, 0.4f, 0.4f));

  // Clearing the block uncovers the material's values again.
  block.Clear();
  EXPECT_EQ(SurfaceParameters::Resolve(material.get(), &block).emission, Color(0.1f, 0.1f, 0.1f));
  // A value that is not a number resolves to 0, and 7 is held at the upper limit of 1.
  block.SetFloat(Prop::Warning, std::nanf(""));
  EXPECT_EQ(SurfaceParameters::Resolve(material.get(), &block).warning, 0.0f);
  block.SetFloat(Prop::Warning, 7.0f);
  EXPECT_EQ(SurfaceParameters::Resolve(material.get(), &block).warning, 1.0f);
}

TEST(SurfaceParameters, AlphaBelowOneIsTransparent) {
  // Alpha of exactly 1 counts as opaque. The temporary material lives until the end of the
  // statement, so the raw pointer stays valid during the call.
  EXPECT_FALSE(SurfaceParameters::Resolve(Material::Lit("a", {1, 1, 1, 1}).get(), nullptr).IsTransparent());
  EXPECT_TRUE(SurfaceParameters::Resolve(Material::Lit("b", {1, 1, 1, 0.5f}).get(), nullptr).IsTransparent());
}

}  // namespace
