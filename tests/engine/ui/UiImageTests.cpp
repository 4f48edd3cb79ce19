/*
 * Checks what images, sprites, text and buttons turn into when a small UI scene is built into a
 * draw list, without rendering a pixel. The tests set up widgets, call BuildDrawList and read the
 * vertices, indices and batches it leaves. One list is often built several times, and the expected
 * values hold only if a build replaces the earlier contents. A widget whose look depends on its
 * state gets a frame before the build. Sprites are looked up by name in the store of the current
 * world, and the last test fills that world's resource folder with real files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/render/PixelImage.h"
#include "engine/render/Screenshot.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/UiSprites.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestScene.h"

namespace {

// Adds up the triangles' areas, each half the absolute cross product of two edges. The absolute
// value makes the winding irrelevant, and overlapping triangles count twice. An empty list gives
// 0.
float Area(const engine::UiDrawList& list) {
  float area = 0.0f;
  for (std::size_t i = 0; i + 2 < list.indices.size(); i += 3) {
    const auto& a = list.vertices[list.indices[i]];
    const auto& b = list.vertices[list.indices[i + 1]];
    const auto& c = list.vertices[list.indices[i + 2]];
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

TEST(ImageFill, RadialFillCoversItsShareFromTheTopClockwise) {
  uitest::UiScene ui;
  engine::Image& image = ui.Panel("Fill", *ui.canvasObject, {0, 0}, {200, 100});
  image.SetFill(engine::ImageFill::Radial360);
  engine::UiDrawList list;
  struct Case {
    float amount;
    float area;
  } cases[] = {{0.0f, 0.0f}, {0.125f, 200 * 100 / 8.0f}, {0.25f, 200 * 100 / 4.0f}, {0.5f, 200 * 100 / 2.0f},
               {0.75f, 200 * 100 * 0.75f}, {1.0f, 200 * 100}};
  for (const Case& c : cases) {
    image.SetFillAmount(c.amount);
    engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
    // Quarter steps are exact shares; 45° on this wide rect reaches the top edge 50 units along.
    const float expected = c.amount == 0.125f ? 50.0f * 50.0f / 2.0f : c.area;
    EXPECT_NEAR(Area(list), expected, 1.0f) << c.amount;
  }
  // A quarter fill lies in the top-right quadrant.
  image.SetFillAmount(0.25f);
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  for (const auto& v : list.vertices) {
    // The canvas is 1920 by 1080 with y upwards, so the image's centre is (960, 540) and the top
    // right quadrant has no smaller coordinates.
    EXPECT_GE(v.x, 960.0f - 0.01f);
    EXPECT_GE(v.y, 540.0f - 0.01f);
  }
}

TEST(ImageSprite, AMissingOrCorruptPictureWarnsOnceAndDrawsNothing) {
  uitest::UiScene ui;
  int warnings = 0;
  std::string message;
  ui.world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType t) {
    // Keeps the text of the latest warning, which is why the panel with the ".." name is created
    // last.
    if (t == engine::LogType::Warning) ++warnings, message = text;
  });
  engine::Image& image = ui.Panel("Icon", *ui.canvasObject, {0, 0}, {64, 64});
  image.SetSprite("Icons/NoSuchIcon");
  ui.Panel("Icon2", *ui.canvasObject, {100, 0}, {64, 64}).SetSprite("Icons/NoSuchIcon");
  ui.Panel("Bad", *ui.canvasObject, {200, 0}, {64, 64}).SetSprite("../etc/passwd");
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // Three panels and two builds give two warnings, since two panels share a name and the second
  // build repeats nothing. The name that climbs out of the folder is treated like a missing one.
  EXPECT_EQ(warnings, 2) << "one per name";
  EXPECT_NE(message.find("../etc/passwd"), std::string::npos) << message;
  // A sprite that cannot be loaded leaves no quad behind, not even a plain coloured one.
  EXPECT_TRUE(list.vertices.empty());
}

TEST(ImageSprite, PreserveAspectFitsTheSpriteInside) {
  uitest::UiScene ui;
  engine::UiSprites::Current().Add("Wide", 4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255));
  engine::Image& image = ui.Panel("Icon", *ui.canvasObject, {0, 0}, {100, 100});
  image.SetSprite("Wide");
  image.SetPreserveAspect(true);
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  ASSERT_EQ(list.vertices.size(), 4u);
  // The sprite is 4 by 2, twice as wide as high, so the 100 by 100 rect holds it at 100 by 50. The
  // corners run bottom left, bottom right, top right, which makes both differences positive.
  EXPECT_NEAR(list.vertices[1].x - list.vertices[0].x, 100.0f, 1e-3f);
  EXPECT_NEAR(list.vertices[2].y - list.vertices[1].y, 50.0f, 1e-3f);
  ASSERT_EQ(list.screenBatches.size(), 1u);
  EXPECT_EQ(list.screenBatches[0].texture, engine::UiSprites::Current().Load("Wide")->texture);
}

TEST(UiDrawing, PanelsAndTextShareOneBatchAndGroupsFade) {
  uitest::UiScene ui;
  ui.Panel("Back", *ui.canvasObject, {0, 0}, {600, 400}, {0, 0, 1, 1});
  ui.LabelAt("Text", *ui.canvasObject, {0, 0}, {600, 100}, "HELLO <b>WORLD</b>");
  ui.Panel("Front", *ui.canvasObject, {0, -100}, {100, 100});
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // The text lies between two panels in drawing order, so a single batch means plain panels and
  // glyphs use the same texture.
  EXPECT_EQ(list.screenBatches.size(), 1u);
  auto& group = ui.canvasObject->Add<engine::UiGroup>();
  group.SetAlpha(0.5f);
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  ASSERT_FALSE(list.vertices.empty());
  // The group's 0.5 multiplies the panel's alpha of 1, and 127.5 is rounded up to 128, not cut to
  // 127.
  EXPECT_EQ(list.vertices[0].a, 128);
}

TEST(UiDrawing, ADisabledButtonLooksDisabled) {
  uitest::UiScene ui;
  engine::Button& button = ui.ButtonAt("Play", *ui.canvasObject, {0, 0});
  button.Owner().Find<engine::Image>()->SetColor({0.35f, 0.85f, 0.88f, 1});
  ui.LabelAt("Label", button.Owner(), {0, 0}, {280, 80}, "PLAY");
  ui.driver.RunFrames(1);
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // Copies, because the next build overwrites the list. The button's fill is drawn first and its
  // caption last, so front and back pick one vertex of each.
  const engine::UiVertex enabledFill = list.vertices.front();
  const engine::UiVertex enabledText = list.vertices.back();
  button.SetInteractable(false);
  ui.driver.RunFrames(1);
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  const engine::UiVertex disabledFill = list.vertices.front();
  const engine::UiVertex disabledText = list.vertices.back();
  EXPECT_LT(disabledFill.g, enabledFill.g);
  EXPECT_LT(disabledFill.a, enabledFill.a);
  EXPECT_LT(disabledText.a, enabledText.a);
  // With no transition nothing changes.
  button.SetTransition(engine::UiTransition::None);
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // No frame runs after the transition is changed, so the new setting has to take effect in the
  // very next build.
  EXPECT_EQ(list.vertices.front().a, enabledFill.a);
}

TEST(ImageSprite, PngFilesLoadByResourceNameAndACorruptOneWarnsByName) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto root = std::filesystem::temp_directory_path() / ("orvelle_sprites_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "Icons");
  engine::PixelImage picture;
  picture.width = 3;
  picture.height = 2;
  picture.rgba.assign(3 * 2 * 4, 200);
  ASSERT_TRUE(engine::WritePng((root / "Icons" / "Good.png").string(), picture));
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before anything loads it.
  std::ofstream((root / "Icons" / "Broken.png").string()) << "\x89PNG not really";
  {
    // The inner block ends the world before its resource folder is deleted.
    engine::World world{engine::WorldOptions{.resourcesDir = root.string(), .logEcho = false}};
    engine::World::Scope scope(world);
    std::vector<std::string> warnings;
    world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Warning) warnings.push_back(text);
    });
    const engine::UiSprite* good = engine::UiSprites::Current().Load("Icons/Good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->width, 3);
    EXPECT_EQ(good->height, 2);
    EXPECT_EQ(good->rgba[0], 200);
    EXPECT_EQ(engine::UiSprites::Current().Load("Icons/Broken"), nullptr);
    // The second load fails too but adds no warning, so a failed name is remembered.
    EXPECT_EQ(engine::UiSprites::Current().Load("Icons/Broken"), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Icons/Broken"), std::string::npos) << warnings[0];
  }
  std::filesystem::remove_all(root);
}

}  // namespace
