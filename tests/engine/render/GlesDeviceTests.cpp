/*
 * Renders small pictures with the GL device in a hidden window and reads the pixels back to see
 * what was drawn. The fixture makes a context of a chosen profile and version current, which must
 * happen before a device is created, and skips the test where none can be had. The tests draw a
 * lit scene with a line, hand-built interface batches and the text overlay; the overlay check runs
 * on both ES 3.0 and desktop 3.3 core. Colours are compared with loose limits, not exact values.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderSettings.h"

namespace {

// A hidden window with a GL context of the given profile and version, current.
template <int Profile, int Major, int Minor>
struct GlContextOf : ::testing::Test {
  // Both start as null because TearDown also runs after a skip in SetUp and must release only what
  // was made.
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    // These attributes are global to SDL and are read when the window and context are created, so
    // they are cleared of earlier values and set first.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, Profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, Major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, Minor);
    window = SDL_CreateWindow("gl", 0, 0, 320, 180, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context) GTEST_SKIP() << "no GL " << Major << "." << Minor << " context: " << SDL_GetError();
    SDL_GL_MakeCurrent(window, context);
  }
  void TearDown() override {
    // The context goes before the window it was created for.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_GL_ResetAttributes();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The phone build runs the same shaders as GLSL ES 3.00: build and draw with an ES context.
using GlesContext = GlContextOf<SDL_GL_CONTEXT_PROFILE_ES, 3, 0>;
using DesktopContext = GlContextOf<SDL_GL_CONTEXT_PROFILE_CORE, 3, 3>;

// The developer text overlay drawn after the interface: light text on its dark panel inside the
// panel's area (top-left origin), nothing elsewhere.
void ExpectOverlayLinesDrawn(const char* api) {
  std::string error;
  std::unique_ptr<engine::GlRenderDevice> device = engine::GlRenderDevice::Create(error);
  ASSERT_TRUE(device) << error;
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::TextOverlay& overlay = engine::TextOverlay::Current();
  const std::vector<std::string> lines = {"ROLE: Host", "RTT: 63 ms", "SERVER TICK: 300", "CORRECTION: None"};
  // The overlay is shown and built anew for each frame, and built before Draw so that its lines
  // are in that picture. The checks below read the second frame.
  for (int frame = 0; frame < 2; ++frame) {
    overlay.Show({8.0f, 8.0f, 180.0f, 120.0f}, lines);
    overlay.BuildFrame(*device, 320, 180);
    // This frame has a size but no scene, so light pixels can come only from the overlay.
    engine::RenderFrame picture;
    picture.width = 320;
    picture.height = 180;
    device->Draw(picture);
  }
  EXPECT_TRUE(overlay.DrawsOnDevice()) << api;
  EXPECT_EQ(overlay.LinesInLastFrame(), lines.size());
  engine::PixelImage image;
  ASSERT_TRUE(device->CaptureLastFrame(image));
  int inside = 0, outside = 0, panel = 0;
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* p = image.At(x, y);
      const bool light = p[0] > 150 && p[1] > 150 && p[2] > 150;
      // The area starts at 8 and is 180 × 120, so it covers columns 8 to 187 and rows 8 to 127.
      const bool inArea = x >= 8 && x < 188 && y >= 8 && y < 128;
      (inArea ? inside : outside) += light;
      // A pixel that is not light but has some blue counts as panel; this tells the panel from
      // plain black.
      panel += inArea && !light && p[2] > 0;
    }
  }
  // The area has 21600 pixels, so these limits ask only that text and panel are clearly there and
  // do not depend on exact glyph shapes.
  EXPECT_GT(inside, 150) << api << ": the lines' glyphs";
  EXPECT_EQ(outside, 0) << api;
  EXPECT_GT(panel, 500) << api << ": the panel behind them";
}

TEST_F(GlesContext, BuiltinShadersBuildAndDraw) {
  std::string error;
  std::unique_ptr<engine::GlRenderDevice> device = engine::GlRenderDevice::Create(error);
  ASSERT_TRUE(device) << error;
  EXPECT_NE(device->Description().find("OpenGL ES"), std::string::npos) << device->Description();

  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Scene& scene = world.GetScene();
  auto& cameraObject = scene.CreateEntity("Camera");
  // Five units back from the origin, where the ball is, so the ball covers the middle of the
  // picture.
  cameraObject.GetTransform().SetPosition({0, 0, -5});
  auto& camera = cameraObject.Add<engine::Camera>();
  // A plain black background means that any red or green found later was drawn by the ball or the
  // line.
  camera.SetClearFlags(engine::CameraClear::SolidColor);
  camera.SetBackgroundColor(engine::Color::Black());
  engine::CreatePrimitive(scene, engine::PrimitiveType::Sphere, "Ball", engine::Material::Lit("Red", {1, 0, 0}));
  auto& line = scene.CreateEntity("Line").Add<engine::LineRenderer>();
  line.SetPositions({{-2, -1.2f, 0}, {2, -1.2f, 0}});
  line.SetWidth(0.2f, 0.2f);
  line.SetColors({0, 1, 0, 1}, {0, 1, 0, 1});

  engine::RenderFrame frame;
  engine::BuildRenderFrame(scene, world.Slot<engine::RenderSettings>(), 320, 180, 0.0f, frame);
  device->Draw(frame);
  engine::PixelImage image;
  ASSERT_TRUE(device->CaptureLastFrame(image));
  const std::uint8_t* centre = image.At(160, 90);
  // The ball is shaded, so its red is expected to be strong but not full.
  EXPECT_GT(centre[0], 120) << "the lit red ball at the centre";
  EXPECT_LT(centre[1], 60);
  int green = 0;
  for (int x = 0; x < 320; ++x) {
    // Image rows run downward, so rows 90 to 179 are the lower half, where a line at y = −1.2 must
    // appear. Each matching pixel adds one.
    for (int y = 90; y < 180; ++y) green += image.At(x, y)[1] > 150 && image.At(x, y)[0] < 80;
  }
  EXPECT_GT(green, 100) << "the line below it";
}

// The interface pass under ES: a coverage (glyph page) texture and a colour texture, blended
// over the cleared frame in screen pixels from the bottom-left.
TEST_F(GlesContext, InterfaceBatchesDrawInScreenPixels) {
  std::string error;
  std::unique_ptr<engine::GlRenderDevice> device = engine::GlRenderDevice::Create(error);
  ASSERT_TRUE(device) << error;
  std::vector<std::uint8_t> coverage(4 * 4, 255);
  std::vector<std::uint8_t> green(2 * 2 * 4, 0);
  // Each pixel has four bytes; setting the second and fourth to 255 makes it opaque green.
  for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  engine::RenderFrame frame;
  frame.width = 320;
  frame.height = 180;
  engine::UiDrawList& ui = frame.ui;
  // The entries point into the two vectors above, which must therefore stay alive and keep their
  // size until Draw has run. The first number is the id that a batch names as its texture.
  ui.textures.push_back({1, 1, 4, 4, engine::UiTextureFormat::Alpha8, coverage.data()});
  ui.textures.push_back({2, 1, 2, 2, engine::UiTextureFormat::Rgba8, green.data()});
  auto quad = [&ui](float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g, std::uint8_t a,
                    std::uint32_t texture) {
    // Indices count from the start of the shared vertex list, so each quad adds its own base: the
    // second one starts at vertex 4 and index 6.
    const auto base = static_cast<std::uint32_t>(ui.vertices.size());
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      engine::UiVertex v;
      // All four corners sample the middle of the texture, so the whole quad takes a single texel
      // colour.
      v.x = x, v.y = y, v.u = 0.5f, v.v = 0.5f, v.r = r, v.g = g, v.b = 0, v.a = a;
      ui.vertices.push_back(v);
    }
    const auto first = static_cast<std::uint32_t>(ui.indices.size());
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal of the quad.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) ui.indices.push_back(base + i);
    ui.screenBatches.push_back({texture, first, 6});
  };
  quad(0, 0, 160, 180, 255, 0, 255, 1);     // red through the coverage page, left half
  quad(160, 90, 320, 180, 255, 255, 255, 2);  // the green picture under a yellow vertex colour
  // It has to come after the first quad: at an alpha of 128, about half of the new red and half of
  // the red beneath add up to full red.
  quad(0, 0, 80, 90, 255, 0, 128, 1);       // half-transparent red over red stays red
  device->Draw(frame);
  engine::PixelImage image;
  ASSERT_TRUE(device->CaptureLastFrame(image));
  // Row 170 from the top is 180 − 1 − 170 = 9 from the bottom, so this pixel lies under both red
  // quads.
  EXPECT_GT(image.At(40, 170)[0], 200) << "left half red (image rows run down)";
  EXPECT_LT(image.At(40, 170)[1], 40);
  EXPECT_GT(image.At(240, 40)[1], 200) << "top right green";
  // Yellow (255, 255, 0) times green (0, 255, 0) leaves only green; red here would mean that the
  // texture was ignored.
  EXPECT_LT(image.At(240, 40)[0], 40) << "texture × vertex colour";
  // Row 140 is 39 from the bottom, below the green quad's lower edge at 90.
  EXPECT_LT(image.At(240, 140)[0] + image.At(240, 140)[1], 30) << "bottom right untouched";
  // The first and third batches use the same texture but are not joined, since the second is drawn
  // between them.
  EXPECT_EQ(device->UiDrawCalls(), 3u);
}

TEST_F(GlesContext, TheTextOverlayDrawsItsLines) { ExpectOverlayLinesDrawn("GL ES 3.0"); }

// The same checks under the desktop profile, so a shader that builds under only one of the two
// GLSL dialects is noticed.
TEST_F(DesktopContext, TheTextOverlayDrawsItsLines) { ExpectOverlayLinesDrawn("GL 3.3 core"); }

}  // namespace
