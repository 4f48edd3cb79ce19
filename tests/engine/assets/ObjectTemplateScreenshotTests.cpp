/*
 * Draws templates in a real OpenGL window and judges the result by reading pixels back. Each test
 * makes a world and an application on it, opens the test window, places a camera, builds a
 * template into the scene, runs three frames and captures the last one. Colour thresholds and
 * pixel counts take the place of a stored reference image. Without a GL context a test fails at
 * the window step and prints the reason. Both tests also save a PNG to the screenshot folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "../platform/TestWindow.h"

namespace {

// A template with a custom mesh (the gem) on a primitive plinth, drawn through the GL device.
TEST(ObjectTemplateShot, CustomMeshTemplateDrawsWhereItStands) {
  // Locals are destroyed in reverse order, so the platform goes before the application, and the
  // application before the world it was built on.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_TEMPLATES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::string why;
  auto platform = testwindow::Open(app, why);
  ASSERT_TRUE(platform) << "no OpenGL context available: " << why;

  engine::Scene& scene = world.GetScene();
  auto& cameraObject = scene.CreateEntity("Camera");
  // Eye and target both have x = 0, which puts the template's centre line in the middle column;
  // the check against column 640 below relies on it. The view slopes down by 2.8 over a distance
  // of 7, about 22 degrees.
  const engine::Vec3 eye(0, 4, -7);
  cameraObject.GetTransform().SetPositionAndRotation(eye, engine::LookRotation(engine::Vec3(0, 1.2f, 0) - eye));
  auto& camera = cameraObject.Add<engine::Camera>();
  camera.SetClearFlags(engine::CameraClear::SolidColor);
  // Dark blue keeps red under both thresholds used below, so the background counts neither as gem
  // nor as plinth.
  camera.SetBackgroundColor({0.02f, 0.02f, 0.1f});
  ASSERT_NE(engine::BuildFromTemplate(scene, "Tests/GemShowcase"), nullptr);

  app.RunFrames(3);
  engine::PixelImage frame;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(frame));
  // The size is checked first because the centre test below uses 640, half of this width.
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 720);
  EXPECT_TRUE(engine::Screenshot(world, ORVELLE_SCREENSHOT_DIR "/object-template-1280x720.png"));

  // Magenta gem pixels: many, centred horizontally, above the grey plinth.
  int gem = 0, grey = 0;
  double gemX = 0, gemY = 0, greyY = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::uint8_t* p = frame.At(x, y);
      const int r = p[0], g = p[1], b = p[2];
      // Magenta means red and blue are strong while twice the green plus 20 stays under the weaker
      // of them. (200, 40, 180) passes, as 100 < 180; (200, 90, 180) fails, as 200 is not below
      // 180.
      if (r > 90 && b > 70 && g * 2 + 20 < std::min(r, b)) {
        ++gem;
        gemX += x;
        gemY += y;
      } else if (std::abs(r - g) < 20 && std::abs(g - b) < 20 && r > 60) {
        ++grey;
        greyY += y;
      }
    }
  }
  // These two are assertions because the counts are divisors below: with zero pixels the means
  // would be meaningless. 4000 is under half a percent of the 921,600 pixels.
  ASSERT_GT(gem, 4000) << "the gem is drawn";
  ASSERT_GT(grey, 4000) << "the plinth is drawn";
  EXPECT_NEAR(gemX / gem, 640.0, 40.0);
  // Rows are numbered from the top, so the smaller mean row is the higher one in the picture.
  EXPECT_LT(gemY / gem, greyY / grey) << "the gem stands above the plinth";
  // Flat faces lit from one side: the gem shows more than one shade.
  int lighter = 0, darker = 0;
  const int midY = static_cast<int>(gemY / gem);
  for (int x = 0; x < frame.width; ++x) {
    const std::uint8_t* p = frame.At(x, midY);
    if (p[0] > 90 && p[1] * 2 + 20 < std::min<int>(p[0], p[2])) (x < gemX / gem ? lighter : darker) += p[0];
  }
  EXPECT_GT(lighter, 0);
  EXPECT_GT(darker, 0);
}

// Vertex colours multiply the material's base colour: the gem painted green above and red below
// under a white material, beside the unpainted gem under the same material, which stays white.
TEST(ObjectTemplateShot, VertexColoursAreDrawnTimesTheBaseColour) {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_TEMPLATES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::string why;
  auto platform = testwindow::Open(app, why);
  ASSERT_TRUE(platform) << "no OpenGL context available: " << why;
  auto gem = world.GetResources().LoadJson("Tests/Meshes/Gem");
  ASSERT_TRUE(gem);
  // A deep copy, so that adding colours leaves the loaded document as it was.
  nlohmann::json painted = *gem;
  painted["colors"] = nlohmann::json::array();
  const auto& vertices = (*gem)["vertices"];
  // Each run of three vertices is taken as one face: for i = 7, face is 6 and corners 6, 7 and 8
  // are looked at. All three corners get the same colour, so green and red never blend inside a
  // face.
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // A face is upper when one of its three corners is.
    const std::size_t face = i - i % 3;
    bool top = false;
    for (std::size_t k = face; k < face + 3 && k < vertices.size(); ++k) top |= vertices[k][1].get<float>() > 0.0f;
    painted["colors"].push_back(top ? nlohmann::json{0.1, 1.0, 0.1, 1.0} : nlohmann::json{1.0, 0.1, 0.1, 1.0});
  }
  world.GetResources().Register("Tests/Meshes/PaintedGem", painted);
  nlohmann::json unpainted = *gem;
  unpainted.erase("colors");
  world.GetResources().Register("Tests/Meshes/PlainGem", unpainted);
  // With a base of 1 the product is the vertex colour itself: 1.0 becomes 255, above the limit of
  // 200, and 0.1 about 26, under the limit of 60.
  const nlohmann::json white = {{"shader", "Unlit"}, {"baseColor", {1, 1, 1, 1}}};
  world.GetResources().Register(
      "Tests/PaintedPair",
      {{"children",
        {{{"name", "Painted"}, {"position", {-1.2, 0, 0}}, {"meshAsset", "Tests/Meshes/PaintedGem"}, {"material", white}},
         {{"name", "Plain"}, {"position", {1.2, 0, 0}}, {"meshAsset", "Tests/Meshes/PlainGem"}, {"material", white}}}}});
  engine::Scene& scene = world.GetScene();
  auto& cameraObject = scene.CreateEntity("Camera");
  cameraObject.GetTransform().SetPositionAndRotation({0, 0, -4}, engine::LookRotation({0, 0, 1}));
  auto& camera = cameraObject.Add<engine::Camera>();
  camera.SetClearFlags(engine::CameraClear::SolidColor);
  camera.SetBackgroundColor({0.0f, 0.0f, 0.0f});
  ASSERT_NE(engine::BuildFromTemplate(scene, "Tests/PaintedPair"), nullptr);
  app.RunFrames(3);
  engine::PixelImage frame;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(frame));
  EXPECT_TRUE(engine::Screenshot(world, ORVELLE_SCREENSHOT_DIR "/object-template-painted-1280x720.png"));
  // Projecting the positions given in the template lets the sample points follow the camera, with
  // no pixel columns written by hand.
  const engine::Vec3 left = camera.WorldToScreenPoint({-1.2f, 0.0f, 0.0f}, {float(frame.width), float(frame.height)});
  const engine::Vec3 right = camera.WorldToScreenPoint({1.2f, 0.0f, 0.0f}, {float(frame.width), float(frame.height)});
  // PixelImage rows run top down; screen points bottom up.
  const auto at = [&](const engine::Vec3& p, float dy) {
    // With a height of 720, p.y = 360 and dy = 60 this reads row 720 - 1 - 420 = 299, which is
    // above the middle row.
    return frame.At(int(p.x), frame.height - 1 - int(p.y + dy));
  };
  const std::uint8_t* above = at(left, 60.0f);
  const std::uint8_t* below = at(left, -60.0f);
  EXPECT_TRUE(above[1] > 200 && above[0] < 60) << "green above: " << int(above[0]) << "," << int(above[1]);
  EXPECT_TRUE(below[0] > 200 && below[1] < 60) << "red below: " << int(below[0]) << "," << int(below[1]);
  const std::uint8_t* plain = at(right, 60.0f);
  EXPECT_TRUE(plain[0] > 240 && plain[1] > 240 && plain[2] > 240) << "unpainted stays white";
}

}  // namespace
