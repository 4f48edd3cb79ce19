// A trail swept over a stone plane with a name plate floating above it, rendered through SDL's
// offscreen driver at 1280×720 and saved for review as screenshots/trail-text-1280x720.png.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelImage.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/TextMesh.h"
#include "../platform/TestWindow.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Takes red, green and blue bytes in that order. The trail's start colour is about (255, 115, 13)
// and passes; the orb's core, about (255, 217, 102), fails on green and blue, so the orb itself is
// not counted as trail.
bool Orange(const std::uint8_t* c) { return c[0] > 170 && c[1] > 50 && c[1] < 190 && c[2] < 90 && c[0] > c[1] + 50; }
bool White(const std::uint8_t* c) { return c[0] > 215 && c[1] > 215 && c[2] > 215; }
// Accepts middling greys. The ground's base colour is about (115, 115, 122), and the wide
// brightness range leaves room for lighting. The background, about (5, 8, 20), is too dark to
// pass. The bytes widen to int before subtracting, so the differences cannot wrap.
bool Stone(const std::uint8_t* c) {
  return std::abs(c[0] - c[1]) < 30 && std::abs(c[1] - c[2]) < 30 && c[0] > 50 && c[0] < 200;
}

// Counts matching pixels in a square around a screen point (origin bottom-left).
int CountNear(const engine::PixelImage& image, Vec3 screen, int radius, bool (*match)(const std::uint8_t*)) {
  const int cx = int(std::lround(screen.x));
  // Image rows count down from the top while screen y counts up from the bottom: in a 720-pixel
  // image, y = 0 becomes row 719.
  const int cy = image.height - 1 - int(std::lround(screen.y));
  int count = 0;
  // The square is clipped to the image. A point far outside leaves an empty range and a count of
  // 0, so a check that expects 0 also passes for a point that is off the picture.
  for (int y = std::max(0, cy - radius); y <= std::min(image.height - 1, cy + radius); ++y) {
    for (int x = std::max(0, cx - radius); x <= std::min(image.width - 1, cx + radius); ++x) count += match(image.At(x, y));
  }
  return count;
}

TEST(TrailTextShot, TrailAndNamePlateShowOverThePlane) {
  // The application refers to the world, so the world is declared first and destroyed last.
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  engine::Application app(world);
  std::string why;
  auto platform = testwindow::Open(app, why, {.width = 1280, .height = 720, .resizable = false});
  ASSERT_TRUE(platform) << "no OpenGL context: " << why;
  engine::Scene& scene = world.GetScene();

  auto& eyeObject = scene.CreateEntity("Camera");
  const Vec3 eye(0, 9, -7);
  // The direction from the eye to the world origin is -eye, so the camera looks at the centre of
  // the ground.
  eyeObject.GetTransform().SetPositionAndRotation(eye, engine::LookRotation(-eye));
  auto& camera = eyeObject.Add<engine::Camera>();
  camera.SetClearFlags(engine::CameraClear::SolidColor);
  camera.SetBackgroundColor({0.02f, 0.03f, 0.08f});

  auto& ground = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Ground",
                                         engine::Material::Lit("Stone", {0.45f, 0.45f, 0.48f}));
  // The cube is one unit tall, so a centre at -0.5 puts its top face at y = 0.
  ground.GetTransform().SetPosition({0, -0.5f, 0});
  ground.GetTransform().SetLocalScale({14, 1, 14});

  // A fire orb's trail, swept along an arc on the manual clock.
  auto& orb = engine::CreatePrimitive(scene, engine::PrimitiveType::Sphere, "Orb",
                                      engine::Material::Unlit("Core", {1.0f, 0.85f, 0.4f}));
  orb.GetTransform().SetLocalScale(Vec3(0.4f));
  auto& trail = orb.Add<engine::TrailRenderer>();
  // At 60 frames a second, 0.6 s keeps about 36 frames of path, fewer than the sweep below runs,
  // so its beginning has expired by the time of the picture.
  trail.SetTime(0.6f);
  // Each step of the sweep moves 0.16 in x alone, which is beyond this spacing.
  trail.SetMinVertexDistance(0.08f);
  trail.SetWidthCurve({{0.0f, 0.6f}, {1.0f, 0.05f}});
  trail.SetStartColor({1.0f, 0.45f, 0.05f, 1.0f});
  trail.SetEndColor({1.0f, 0.45f, 0.05f, 0.0f});
  // Runs from x = -4 to 4 at a constant height while z swells from -1 to 1.5 and back; t = 0.5
  // gives (0, 0.6, 1.5).
  auto arc = [](float t) { return Vec3(-4.0f + 8.0f * t, 0.6f, -1.0f + 2.5f * std::sin(t * 3.14159f)); };
  // Stops at 40 / 50 = 0.8, leaving the last fifth of the arc unvisited for the check ahead of the
  // orb.
  for (int i = 0; i <= 40; ++i) {
    orb.GetTransform().SetPosition(arc(float(i) / 50.0f));
    app.Frame(1.0 / 60.0);
  }

  // A name plate above a marker, turned as the camera is.
  auto& plate = scene.CreateEntity("ParticipantLabel");
  // With the camera's own rotation the text lies parallel to the picture, so its strokes are not
  // slanted or foreshortened.
  plate.GetTransform().SetPositionAndRotation({-2.0f, 2.2f, 2.5f}, eyeObject.GetTransform().Rotation());
  auto& text = plate.Add<engine::TextMesh>();
  text.SetText("BOT 3");
  text.SetFontSize(64);
  text.SetCharacterSize(0.12f);
  text.SetAnchor(engine::TextAnchor::MiddleCenter);
  text.SetAlignment(engine::TextLineAlignment::Center);
  text.SetColor({1, 1, 1, 1});
  // The plate was added after the sweep and needs a frame of its own to be in the captured
  // picture. The orb stays still, but its trail ages by one more frame.
  app.Frame(1.0 / 60.0);

  const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/trail-text-1280x720.png";
  // Saved before the pixel checks, so a run that fails them still leaves the picture to look at.
  ASSERT_TRUE(engine::Screenshot(world, path));
  engine::PixelImage image;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(image));
  // The points below are projected for exactly this size; with another one they would land on the
  // wrong pixels.
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);

  const Vec2 size(1280, 720);
  // The trail behind the orb is orange; its fading tail and the path ahead are stone.
  const Vec3 head = camera.WorldToScreenPoint(arc(0.8f), size);
  // The orb passed t = 0.7 at step 35, six frames before the picture, so this part is only 0.1 s
  // old.
  const Vec3 behind = camera.WorldToScreenPoint(arc(0.7f), size);
  const Vec3 ahead = camera.WorldToScreenPoint(arc(0.95f), size);
  // A radius of 6 covers 13 × 13 = 169 pixels, so about a quarter of them must be orange.
  EXPECT_GT(CountNear(image, behind, 6, Orange), 40) << "trail behind the orb";
  EXPECT_EQ(CountNear(image, ahead, 6, Orange), 0) << "nothing where the orb has not been";
  EXPECT_GT(CountNear(image, ahead, 6, Stone), 100);
  const Vec3 start = camera.WorldToScreenPoint(arc(0.0f), size);
  // The first point is 41 frames old, about 0.68 s, which is past the trail's 0.6 s.
  EXPECT_EQ(CountNear(image, start, 8, Orange), 0) << "the oldest part has expired";
  (void)head;

  // The plate: white glyph strokes around its centre, dark gaps between them, stone around.
  const Vec3 label = camera.WorldToScreenPoint({-2.0f, 2.2f, 2.5f}, size);
  const int white = CountNear(image, label, 30, White);
  EXPECT_GT(white, 150) << "glyph pixels";
  // The square holds 61 × 61 = 3721 pixels. A solid white plate would fill it, so the count must
  // stay below 2790.
  EXPECT_LT(white, 61 * 61 * 3 / 4) << "letters, not a block";
  const Vec3 beside = camera.WorldToScreenPoint({-2.0f + 3.0f, 2.2f, 2.5f}, size);
  // Three units to the right there is no text, which ties the white pixels to the plate and not to
  // the scene around it.
  EXPECT_EQ(CountNear(image, beside, 20, White), 0);
  RecordProperty("screenshot", path);
}

}  // namespace
