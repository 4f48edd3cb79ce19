#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderSettings.h"

namespace {

// The phone build runs the same shaders as GLSL ES 3.00: build and draw with an ES context.
struct GlesContext : ::testing::Test {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window = SDL_CreateWindow("gles", 0, 0, 320, 180, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context) GTEST_SKIP() << "no OpenGL ES 3.0 context: " << SDL_GetError();
    SDL_GL_MakeCurrent(window, context);
  }
  void TearDown() override {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_GL_ResetAttributes();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

TEST_F(GlesContext, BuiltinShadersBuildAndDraw) {
  std::string error;
  std::unique_ptr<engine::GlRenderDevice> device = engine::GlRenderDevice::Create(error);
  ASSERT_TRUE(device) << error;
  EXPECT_NE(device->Description().find("OpenGL ES"), std::string::npos) << device->Description();

  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Scene& scene = world.GetScene();
  auto& cameraObject = scene.CreateEntity("Camera");
  cameraObject.GetTransform().SetPosition({0, 0, -5});
  auto& camera = cameraObject.Add<engine::Camera>();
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
  EXPECT_GT(centre[0], 120) << "the lit red ball at the centre";
  EXPECT_LT(centre[1], 60);
  int green = 0;
  for (int x = 0; x < 320; ++x) {
    for (int y = 90; y < 180; ++y) green += image.At(x, y)[1] > 150 && image.At(x, y)[0] < 80;
  }
  EXPECT_GT(green, 100) << "the line below it";
}

}  // namespace
