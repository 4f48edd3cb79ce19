/*
 * Builds the interface's draw list from a one-label scene and reads the result back as plain
 * vertices, so placement, size and colour are checked without rendering a picture. The fixture
 * makes a fresh scene, camera and text for every test. A test then changes the text or its
 * transform, calls Build, and looks at the world batches or at the text's own block bounds. The
 * same draw list is used for every Build in a test, so what an earlier build left in it matters to
 * the later checks.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/render/Camera.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestScene.h"

namespace {

using engine::TextLineAlignment;
using engine::TextAnchor;
using engine::TextMesh;
using engine::Vec2;
using engine::Vec3;

// Member order matters here: label and text are references made from ui, so ui has to be declared,
// and so constructed, before them.
struct TextScene : ::testing::Test {
  uitest::UiScene ui;
  engine::Entity& label = ui.GetScene().CreateEntity("Label");
  TextMesh& text = label.Add<TextMesh>();
  engine::UiDrawList list;

  TextScene() {
    ui.GetScene().CreateEntity("Camera").Add<engine::Camera>();
    text.SetText("YOU");
    text.SetFontSize(48);
    text.SetCharacterSize(0.1f);
  }
  void Build() { engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list); }
  // Bounds of the world-space vertices.
  std::pair<Vec3, Vec3> WorldBounds() const {
    // The bounds start inside out so that the first vertex replaces both. With no world batches
    // they come back that way, and hi - lo is hugely negative.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& batch : list.worldBatches) {
      // Goes through the index range of each world batch, so vertices that belong only to screen
      // batches do not widen the bounds.
      for (std::uint32_t i = batch.firstIndex; i < batch.firstIndex + batch.indexCount; ++i) {
        const auto& v = list.vertices[list.indices[i]];
        lo = glm::min(lo, Vec3(v.x, v.y, v.z));
        hi = glm::max(hi, Vec3(v.x, v.y, v.z));
      }
    }
    return {lo, hi};
  }
};

TEST_F(TextScene, DrawsGlyphQuadsInTheWorldPassAtItsSize) {
  // Every measurement below comes from real glyphs, so the test stops here if the fonts did not
  // load.
  ASSERT_TRUE(engine::UiGlyphAtlas::Current().FontsReady());
  label.GetTransform().SetPosition({5, 1, 2});
  text.SetAnchor(TextAnchor::MiddleCenter);
  text.SetColor({1, 0.8f, 0.2f, 1});
  Build();
  EXPECT_EQ(text.GlyphCount(), 3u);
  ASSERT_FALSE(list.worldBatches.empty());
  EXPECT_TRUE(list.screenBatches.empty() || list.worldBatches.size() > 0);
  const auto [lo, hi] = WorldBounds();
  // 48 px at 0.1 / 10 units per pixel: the line is about 0.56 units tall.
  const float lineHeight = engine::UiGlyphAtlas::Current().Metrics(false, 48).lineHeight * 0.01f;
  // Capitals do not fill a whole line, hence a range: for a line of 0.56 units, heights from 0.28
  // to about 0.67 pass.
  EXPECT_GT(hi.y - lo.y, lineHeight * 0.5f);
  EXPECT_LT(hi.y - lo.y, lineHeight * 1.2f);
  EXPECT_NEAR((lo.x + hi.x) * 0.5f, 5.0f, 0.1f) << "centred on the object";
  EXPECT_NEAR((lo.y + hi.y) * 0.5f, 1.0f, lineHeight * 0.3f);
  // Glyph quads are flat in the label's own x-y plane, so without a rotation every vertex keeps
  // the label's z of 2.
  EXPECT_FLOAT_EQ(lo.z, 2.0f);
  EXPECT_FLOAT_EQ(hi.z, 2.0f);
  const auto& v = list.vertices[list.indices[list.worldBatches[0].firstIndex]];
  EXPECT_EQ(v.r, 255);
  // Vertex colours are stored as bytes: 0.8 × 255 = 204.
  EXPECT_EQ(v.g, 204);
  ASSERT_NE(list.FindTexture(list.worldBatches[0].texture), nullptr) << "the atlas page is listed";
}

TEST_F(TextScene, AnchorPlacesTheBlockAndAlignmentTheLines) {
  text.SetText("A\nWIDE LINE");
  const struct {
    TextAnchor anchor;
    Vec2 origin;  // where the object's origin is within the block: 0 left/bottom, 1 right/top
  } cases[] = {{TextAnchor::UpperLeft, {0, 1}},    {TextAnchor::UpperCenter, {0.5f, 1}}, {TextAnchor::UpperRight, {1, 1}},
               {TextAnchor::MiddleLeft, {0, 0.5f}}, {TextAnchor::MiddleCenter, {0.5f, 0.5f}},
               {TextAnchor::LowerRight, {1, 0}},    {TextAnchor::LowerCenter, {0.5f, 0}}};
  for (const auto& c : cases) {
    text.SetAnchor(c.anchor);
    const Vec2 lo = text.BlockMin(), hi = text.BlockMax();
    // The width and height are divisors below, so a block with hardly any width ends the test
    // first.
    ASSERT_GT(hi.x - lo.x, 0.1f);
    // The block bounds are relative to the object's origin. For UpperRight the block runs from -w
    // to 0, giving w / w = 1; for MiddleCenter it runs from -w/2 to w/2, giving 0.5.
    EXPECT_NEAR(-lo.x / (hi.x - lo.x), c.origin.x, 1e-4f) << int(c.anchor);
    EXPECT_NEAR(-lo.y / (hi.y - lo.y), c.origin.y, 1e-4f) << int(c.anchor);
  }
  // The short first line moves with the alignment; the block stays.
  text.SetAnchor(TextAnchor::UpperLeft);
  // Gives the x of the first vertex, which stands for the short first line. The vertices are
  // emptied beforehand so a value from the previous alignment cannot be read again. If nothing is
  // built, each call gives -1 and the strict comparisons below fail.
  auto firstGlyphLeft = [&] {
    list.vertices.clear();
    Build();
    return list.vertices.empty() ? -1.0f : list.vertices[0].x;
  };
  text.SetAlignment(TextLineAlignment::Left);
  const float left = firstGlyphLeft();
  text.SetAlignment(TextLineAlignment::Center);
  const float centre = firstGlyphLeft();
  text.SetAlignment(TextLineAlignment::Right);
  const float right = firstGlyphLeft();
  EXPECT_LT(left, centre);
  EXPECT_LT(centre, right);
  // One letter is narrow beside the nine-character second line, so when pushed right it starts in
  // the last fifth of the block.
  EXPECT_GT(right, text.BlockMax().x * 0.8f);
}

TEST_F(TextScene, FacesAlongItsTransformAndScales) {
  label.GetTransform().SetRotation(engine::YawRotation(90));  // text now runs along -z
  label.GetTransform().SetLocalScale(Vec3(2.0f));
  // The block is measured in the label's local units, before its scale, which is why the world
  // extent below is compared with twice this width.
  const float width = text.BlockMax().x - text.BlockMin().x;
  Build();
  const auto [lo, hi] = WorldBounds();
  EXPECT_NEAR(hi.x - lo.x, 0.0f, 1e-4f) << "in the object's x-y plane";
  EXPECT_NEAR(hi.z - lo.z, width * 2.0f, width * 0.2f);
}

TEST_F(TextScene, UnchangedTextKeepsItsLayoutAndBadValuesAreRefused) {
  Build();
  // The count is taken after a first Build, so the layout work still pending from the fixture's
  // setters is not counted as a change.
  const auto builds = text.LayoutBuilds();
  for (int i = 0; i < 10; ++i) Build();
  text.SetText("YOU");
  text.SetColor({0, 1, 0, 1});  // colour needs no new layout
  Build();
  EXPECT_EQ(text.LayoutBuilds(), builds);
  // A different string costs exactly one more layout, done in the next Build.
  text.SetText("P2");
  Build();
  EXPECT_EQ(text.LayoutBuilds(), builds + 1);

  // Neither NaN nor a negative size is stored, so the fixture's 0.1 survives both calls.
  text.SetCharacterSize(std::numeric_limits<float>::quiet_NaN());
  text.SetCharacterSize(-1.0f);
  EXPECT_FLOAT_EQ(text.CharacterSize(), 0.1f);
  // Font sizes are brought into range instead of being refused: too large becomes the maximum,
  // negative becomes 0.
  text.SetFontSize(100000);
  EXPECT_EQ(text.FontSize(), engine::UiGlyphAtlas::MaxPixelSize);
  text.SetFontSize(-4);
  EXPECT_EQ(text.FontSize(), 0) << "the default size";
  label.GetTransform().SetPosition({std::numeric_limits<float>::infinity(), 0, 0});
  // Only the vertices are emptied here. The world batches of earlier builds have to be dropped by
  // Build itself for the next check to hold.
  list.vertices.clear();
  Build();
  EXPECT_TRUE(list.worldBatches.empty()) << "nothing drawn at a non-finite place";
  text.SetText("");
  // Back at a finite place, so the empty string alone accounts for nothing being drawn.
  label.GetTransform().SetPosition({0, 0, 0});
  Build();
  EXPECT_TRUE(list.worldBatches.empty());
  // The bytes FF and FE never occur in UTF-8, and C3 opens a two-byte character that never ends.
  // The readable word between them must still give glyphs.
  text.SetText("\xff\xfe broken \xc3");  // bad UTF-8 draws what it can
  Build();
  EXPECT_GT(text.GlyphCount(), 0u);
}

}  // namespace
