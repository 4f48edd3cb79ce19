/*
 * Checks what is gathered from a scene into a frame before drawing: the draw lists, resolved
 * colours, line vertices and clear colour. The fixture sets up a world with one camera, tests add
 * objects to it, and Build fills the shared frame that they then inspect. The last two tests leave
 * the frame aside and cover rendering without a display and the writing of PNG files, including
 * the cases that must be refused.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"

namespace {

using engine::Color;
using engine::Material;
using engine::PrimitiveType;
using engine::Vec3;

// Members initialise in the order they are declared, so world must come before scope and scene,
// which both depend on it. On teardown the scope ends before its world is destroyed.
struct FrameScene : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Scene& scene = world.GetScene();
  engine::RenderFrame frame;

  FrameScene() {
    auto& camera = scene.CreateEntity("Camera");
    camera.GetTransform().SetPositionAndRotation({0, 0, -10}, engine::IdentityRotation());
    camera.Add<engine::Camera>();
  }
  // The alpha in color decides whether the sphere is drawn as opaque, as transparent or not at
  // all.
  engine::Entity& Mesh(const char* name, Vec3 position, Color color) {
    auto& object = engine::CreatePrimitive(scene, PrimitiveType::Sphere, name, Material::Lit(name, color));
    object.GetTransform().SetPosition(position);
    return object;
  }
  // Every call writes into the same frame, so a test reads its results before building again.
  void Build() { engine::BuildRenderFrame(scene, world.Slot<engine::RenderSettings>(), 640, 360, 0.0f, frame); }
};

TEST_F(FrameScene, TransparentDrawsAreSortedFarToNearAndHiddenOnesSkipped) {
  Mesh("solid", {0, 0, 0}, {1, 0, 0, 1});
  // The camera sits at z = -10, so this sphere is 5 units away and the far one is 15. Transparent
  // surfaces blend over what is already drawn, which is why the far one has to come first.
  Mesh("near glass", {0, 0, -5}, {0, 1, 0, 0.5f});
  Mesh("far glass", {0, 0, 5}, {0, 0, 1, 0.5f});
  Mesh("invisible", {0, 0, 1}, {1, 1, 1, 0.0f});
  Mesh("inactive", {0, 0, 1}, {1, 1, 1, 1}).SetActive(false);
  Mesh("disabled", {0, 0, 1}, {1, 1, 1, 1}).Find<engine::MeshRenderer>()->SetEnabled(false);
  // A zero scale on one axis squashes the sphere flat and makes its matrix impossible to invert,
  // so no draw is expected.
  Mesh("flattened", {0, 0, 1}, {1, 1, 1, 1}).GetTransform().SetLocalScale({1, 0, 1});
  Build();
  ASSERT_TRUE(frame.hasCamera);
  // Seven spheres go in and three come out: one opaque and two transparent.
  ASSERT_EQ(frame.opaque.size(), 1u);
  EXPECT_EQ(frame.opaque[0].surface.baseColor, Color(1, 0, 0, 1));
  ASSERT_EQ(frame.transparent.size(), 2u);
  EXPECT_EQ(frame.transparent[0].surface.baseColor.b, 1.0f) << "far first";
  EXPECT_EQ(frame.transparent[1].surface.baseColor.g, 1.0f);
}

TEST_F(FrameScene, PropertyBlockOverridesTheSharedMaterialForOneRenderer) {
  auto shared = Material::Lit("shared", {0.5f, 0.5f, 0.5f});
  auto& a = engine::CreatePrimitive(scene, PrimitiveType::Cube, "a", shared);
  auto& b = engine::CreatePrimitive(scene, PrimitiveType::Capsule, "b", shared);
  b.GetTransform().SetPosition({3, 0, 0});
  engine::MaterialPropertyBlock block;
  block.SetColor(engine::ShaderProperty::BaseColor, {1, 0.5f, 0});
  block.SetColor(engine::ShaderProperty::EmissionColor, {0.2f, 0.1f, 0});
  b.Find<engine::MeshRenderer>()->SetPropertyBlock(block);
  Build();
  ASSERT_EQ(frame.opaque.size(), 2u);
  // The order of opaque draws is not assumed, so each draw is recognised by its mesh type.
  for (const engine::MeshDraw& draw : frame.opaque) {
    if (draw.mesh == PrimitiveType::Cube) {
      EXPECT_EQ(draw.surface.baseColor, Color(0.5f, 0.5f, 0.5f));
      EXPECT_EQ(draw.surface.emission, Color::Black());
    } else {
      EXPECT_EQ(draw.surface.baseColor, Color(1, 0.5f, 0));
      EXPECT_EQ(draw.surface.emission, Color(0.2f, 0.1f, 0));
      // glm matrices are indexed by column first, so model[3] holds the translation.
      EXPECT_FLOAT_EQ(draw.model[3][0], 3.0f);
    }
  }
  EXPECT_EQ(shared->GetColor(engine::ShaderProperty::BaseColor), Color(0.5f, 0.5f, 0.5f)) << "shared untouched";
  (void)a;
}

TEST_F(FrameScene, LocalSpaceLinesFollowTheirObjectButKeepWorldWidths) {
  auto& ring = scene.CreateEntity("Ring");
  ring.GetTransform().SetPosition({0, 2, 0});
  ring.GetTransform().SetLocalScale(Vec3(3.0f));
  auto& line = ring.Add<engine::LineRenderer>();
  line.SetUseWorldSpace(false);
  line.SetPositions({{-1, 0, 0}, {1, 0, 0}});
  line.SetWidth(0.1f, 0.1f);
  line.SetColors({1, 1, 1, 1}, {1, 1, 1, 1});
  line.SetSharedMaterial(Material::Unlit("tint", {1, 0, 0, 0.5f}));
  Build();
  ASSERT_EQ(frame.lineVertices.size(), 4u);
  // The midpoint of a pair removes the sideways offset and leaves the line's own point.
  const Vec3 mid0 = (frame.lineVertices[0].position + frame.lineVertices[1].position) * 0.5f;
  const Vec3 mid1 = (frame.lineVertices[2].position + frame.lineVertices[3].position) * 0.5f;
  // Local x = -1 times the scale of 3 gives -3, and the object's height of 2 is added to y. The
  // width stays 0.1, where scaling it as well would give 0.3.
  EXPECT_NEAR(mid0.x, -3.0f, 1e-5f);
  EXPECT_NEAR(mid1.x, 3.0f, 1e-5f);
  EXPECT_NEAR(mid0.y, 2.0f, 1e-5f);
  EXPECT_NEAR(glm::length(frame.lineVertices[1].position - frame.lineVertices[0].position), 0.1f, 1e-5f);
  EXPECT_EQ(frame.lineVertices[0].color, Color(1, 0, 0, 0.5f)) << "vertex colour times material colour";
}

TEST_F(FrameScene, ClearColourFollowsTheCameraOrTheSky) {
  auto* camera = engine::Camera::Main();
  camera->SetClearFlags(engine::CameraClear::SolidColor);
  camera->SetBackgroundColor({0.1f, 0.2f, 0.3f});
  Build();
  EXPECT_EQ(frame.clearColor, Color(0.1f, 0.2f, 0.3f));
  camera->SetClearFlags(engine::CameraClear::Skybox);
  // With the skybox flag, the clear colour comes from the sky material's colour and the camera's
  // own background is ignored.
  world.Slot<engine::RenderSettings>().skybox = Material::Unlit("Lava sky", {0.6f, 0.1f, 0.0f});
  Build();
  EXPECT_EQ(frame.clearColor, Color(0.6f, 0.1f, 0.0f));
  // With its only camera inactive, the scene still builds but reports that there is none.
  camera->Owner().SetActive(false);
  Build();
  EXPECT_FALSE(frame.hasCamera);
  EXPECT_TRUE(frame.opaque.empty());
}

TEST_F(FrameScene, HeadlessRendersNothingAndScreenshotsFailWithoutAFile) {
  Mesh("solid", {0, 0, 0}, {1, 0, 0, 1});
  auto& renderer = world.Slot<engine::RenderSystem>();
  EXPECT_TRUE(renderer.IsHeadless());
  renderer.Render(world);
  EXPECT_EQ(renderer.FramesRendered(), 0u);
  const auto path = std::filesystem::temp_directory_path() / "orvelle_headless_shot.png";
  // A file left from an earlier run would make the check for its absence fail, so it goes first.
  std::filesystem::remove(path);
  EXPECT_FALSE(engine::Screenshot(path.string()));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WritePng, RefusesPathsItShouldNotWrite) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  // Two by two pixels at four bytes each make the 16 bytes.
  engine::PixelImage image{2, 2, std::vector<std::uint8_t>(16, 200)};
  const auto folder = std::filesystem::temp_directory_path() / "orvelle_png_test_folder";
  std::filesystem::create_directories(folder);
  const auto missing = std::filesystem::temp_directory_path() / "orvelle_no_such_folder" / "shot.png";
  // Makes sure the parent folder really is absent before the write is tried.
  std::filesystem::remove_all(missing.parent_path());

  EXPECT_FALSE(engine::WritePng("", image));
  EXPECT_FALSE(engine::WritePng(folder.string(), image));
  // The explicit length of 12 keeps the zero byte inside the string. Without it the path would end
  // at "bad".
  EXPECT_FALSE(engine::WritePng(std::string("bad\0name.png", 12), image));
  EXPECT_FALSE(engine::WritePng(missing.string(), image));
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path())) << "no folder is created";
  // The folder exists here, so the empty image is the reason for the refusal.
  EXPECT_FALSE(engine::WritePng((folder / "empty.png").string(), engine::PixelImage{}));

  // The same folder and image succeed with a proper file name, which shows the refusals above were
  // about the paths.
  const auto good = folder / "ok.png";
  EXPECT_TRUE(engine::WritePng(good.string(), image));
  EXPECT_GT(std::filesystem::file_size(good), 0u);
  std::filesystem::remove_all(folder);
}

}  // namespace
