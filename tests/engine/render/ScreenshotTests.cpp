/*
 * Renders a small arena through a real OpenGL context and checks the captured pixels. The fixture
 * opens a window and builds the scene, or skips the test when no context can be had. Tests then
 * run frames before capturing, since a capture redraws the last frame, and look for objects by hue
 * and average position, not by exact colours. Other tests compare whole captures byte for byte,
 * read a saved PNG back, and follow changes of screen size.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "../platform/TestWindow.h"

namespace {

using engine::Color;
using engine::Vec3;

struct Rgb {
  int r, g, b;
};

// Where pixels of one kind are in a picture: how many, and their mean row and column.
struct Found {
  int count = 0;
  double meanX = 0, meanY = 0;
};

// Sums the coordinates of matching pixels and divides at the end. With no match the means stay 0,
// so a position says something only once count has been checked.
Found FindPixels(const engine::PixelImage& image, const std::function<bool(Rgb)>& match) {
  Found f;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.At(x, y);
      if (!match({p[0], p[1], p[2]})) continue;
      ++f.count;
      f.meanX += x;
      f.meanY += y;
    }
  }
  if (f.count) {
    f.meanX /= f.count;
    f.meanY /= f.count;
  }
  return f;
}

// A hue test that holds under any sensible lighting: the named channels clearly lead.
bool Dominant(Rgb c, bool r, bool g, bool b) {
  // Channels that are not asked for count as 255 here and so cannot lower the minimum. In the next
  // line the requested ones count as 0 and cannot raise the maximum.
  const int lead = std::min({r ? c.r : 255, g ? c.g : 255, b ? c.b : 255});
  const int rest = std::max({r ? 0 : c.r, g ? 0 : c.g, b ? 0 : c.b});
  // For red, (200, 60, 50) passes because 200 is above 60 * 2 + 30 = 150. With green at 90 the
  // limit would be 210 and the pixel would fail.
  return lead > 110 && lead > rest * 2 + 30;
}

// Neighbouring channels must lie within 24 of each other, and the mean must exceed 60 so that
// near-black pixels do not count as ground.
bool Greyish(Rgb c) {
  return std::abs(c.r - c.g) < 24 && std::abs(c.g - c.b) < 24 && (c.r + c.g + c.b) / 3 > 60;
}

struct ArenaShot : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;

  void SetUp() override {
    std::string why;
    platform = testwindow::Open(app, why);
    // GTEST_SKIP returns from SetUp, so the scene is not built and the test body does not run.
    if (!platform) GTEST_SKIP() << "no OpenGL context available: " << why;
    BuildScene();
  }

  void Capsule(const char* name, Vec3 at, Color color) {
    auto& wizard = engine::CreatePrimitive(world.GetScene(), engine::PrimitiveType::Capsule, name,
                                           engine::Material::Lit(name, color));
    wizard.GetTransform().SetPosition(at);
  }

  void BuildScene() {
    engine::Scene& scene = world.GetScene();
    auto& cameraObject = scene.CreateEntity("Camera");
    const Vec3 eye(0, 22, -14);
    // The direction from the eye to the origin is -eye, so the origin lands in the middle of the
    // picture.
    cameraObject.GetTransform().SetPositionAndRotation(eye, engine::LookRotation(-eye));
    auto& camera = cameraObject.Add<engine::Camera>();
    camera.SetClearFlags(engine::CameraClear::SolidColor);
    camera.SetBackgroundColor({0.02f, 0.02f, 0.1f});

    auto& ground = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Ground",
                                           engine::Material::Lit("Ground", {0.5f, 0.5f, 0.5f}));
    // The cube is 1 high, so a centre at -0.5 puts its top face at y = 0. The capsules reach 1
    // unit below their centres and stand on it at y = 1.
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.GetTransform().SetLocalScale({16, 1, 16});

    Capsule("Far red", {4, 1, 5}, {1.0f, 0.1f, 0.1f});
    Capsule("Left green", {-5, 1, 0}, {0.1f, 1.0f, 0.15f});
    Capsule("Near blue", {4, 1, -4}, {0.15f, 0.25f, 1.0f});
    Capsule("Yellow", {-3, 1, -4}, {1.0f, 0.9f, 0.1f});

    auto& lineObject = scene.CreateEntity("Line");
    auto& line = lineObject.Add<engine::LineRenderer>();
    // The small height lifts the line off the ground's top face, where equal depths would make the
    // two flicker. At z = 6 it is still over the ground, which ends at z = 8.
    line.SetPositions({{-6, 0.05f, 6}, {6, 0.05f, 6}});
    line.SetWidth(0.35f, 0.35f);
    line.SetColors({1, 0, 1, 1}, {1, 0, 1, 1});
  }
};

TEST_F(ArenaShot, ScreenshotShowsGroundCapsulesAndLineWhereTheyStand) {
  app.RunFrames(3);
  engine::PixelImage frame;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(frame));
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 720);

  // Ground at the centre of the picture.
  int grey = 0;
  // Ten rows by twenty columns, four pixels apart, give the 200 samples.
  for (int y = 340; y < 380; y += 4) {
    for (int x = 600; x < 680; x += 4) grey += Greyish({frame.At(x, y)[0], frame.At(x, y)[1], frame.At(x, y)[2]});
  }
  EXPECT_GT(grey, 180) << "of 200 samples near the centre should be ground";

  const Found red = FindPixels(frame, [](Rgb c) { return Dominant(c, true, false, false); });
  const Found green = FindPixels(frame, [](Rgb c) { return Dominant(c, false, true, false); });
  const Found blue = FindPixels(frame, [](Rgb c) { return Dominant(c, false, false, true); });
  const Found yellow = FindPixels(frame, [](Rgb c) { return Dominant(c, true, true, false); });
  const Found magenta = FindPixels(frame, [](Rgb c) { return Dominant(c, true, false, true); });
  // A minimum size for each patch keeps a few stray pixels from deciding the mean positions
  // compared below.
  for (const Found* f : {&red, &green, &blue, &yellow, &magenta}) EXPECT_GT(f->count, 150);
  // Rows count from the top of the picture: far objects are higher, +x is to the right.
  EXPECT_LT(red.meanY, blue.meanY);
  // 640 is the middle column of a picture 1280 wide.
  EXPECT_GT(red.meanX, 640);
  EXPECT_LT(green.meanX, 640);
  EXPECT_LT(magenta.meanY, 360) << "the line lies along the far edge";
}

// Frames go straight to the window; a capture draws the last frame again offscreen, the same
// every time, and leaves the next frame as it would have been.
TEST_F(ArenaShot, FramesGoToTheWindowAndCapturesRedrawTheLastOne) {
  // The cast is not checked at run time. It relies on the system using the OpenGL device once the
  // fixture has opened its window.
  auto& device = static_cast<engine::GlRenderDevice&>(world.Slot<engine::RenderSystem>().Device());
  EXPECT_TRUE(device.DrawsIntoWindow()) << "the window was asked for a depth buffer";
  app.RunFrames(2);
  engine::PixelImage first, again, next;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(first));
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(again));
  EXPECT_EQ(first.rgba, again.rgba);
  app.RunFrames(1);
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(next));
  EXPECT_EQ(first.rgba, next.rgba) << "a still scene draws the same after a capture";
}

TEST_F(ArenaShot, PngFileHoldsTheCapturedFrame) {
  app.RunFrames(2);
  // The process id keeps test processes running side by side from using the same file.
  const auto path = std::filesystem::temp_directory_path() / ("orvelle_shot_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(engine::Screenshot(world, path.string()));
  int w = 0, h = 0, channels = 0;
  // Asking for 4 channels makes stb return RGBA whatever the file stores, which matches the layout
  // of the captured image.
  stbi_uc* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  engine::PixelImage frame;
  // No frame runs between the screenshot and this capture, so both show the same frame.
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(frame));
  ASSERT_EQ(w, frame.width);
  ASSERT_EQ(h, frame.height);
  // PNG loses nothing, so the bytes must be equal. The comparison also proves the row order,
  // because a flipped file would differ.
  EXPECT_EQ(0, std::memcmp(pixels, frame.rgba.data(), frame.rgba.size()));
  stbi_image_free(pixels);
  std::filesystem::remove(path);
}

TEST_F(ArenaShot, FollowsAScreenResize) {
  world.Slot<engine::Screen>().SetSize(640, 360);
  app.RunFrames(1);
  engine::PixelImage frame;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(frame));
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 360);
  // The picture has a quarter of the pixels of the full size, so a smaller patch is enough.
  EXPECT_GT(FindPixels(frame, [](Rgb c) { return Dominant(c, true, false, false); }).count, 30);

  world.Slot<engine::Screen>().SetSize(0, 0);  // minimised: nothing drawn, last frame kept
  // The count is read after the size change, so only the frame run next could raise it.
  const auto before = world.Slot<engine::RenderSystem>().FramesRendered();
  app.RunFrames(1);
  EXPECT_EQ(world.Slot<engine::RenderSystem>().FramesRendered(), before);
  EXPECT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(frame));
}

}  // namespace
