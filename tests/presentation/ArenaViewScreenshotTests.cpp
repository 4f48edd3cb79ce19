// The arena view rendered (software GL is enough) at a desktop and a phone size, saved as
// build/<preset>/screenshots/<screen>-<W>x<H>.png for review: each arena at round start in the
// game's own scene, a region mid-collapse under the warning banner, the final-collapse banner,
// and the main menu with its backdrop prop. Pixels are checked by colour where they must be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/MenuOrvelleBackdrop.h"
#include "game/presentation/PlainArenaStage.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/ui/ProductionUi.h"
#include "../engine/platform/TestWindow.h"
#include "../support/ScreenPicture.h"
#include "../support/ShotLayout.h"

namespace {

using testsupport::Picture;

using testsupport::Shot;
using testsupport::ShotName;

// Turns a display name into a file name part, in lower case with each space replaced by a hyphen:
// "Red Hall" becomes "red-hall". Other characters pass through unchanged.
std::string Slug(std::string name) {
  std::string out;
  for (char c : name) {
    if (c == ' ') c = '-';
    // std::tolower is undefined for negative values, so a char that may be signed goes through
    // unsigned char first.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// One world, application and window of a given size. The application refers to the world, so the
// world must stay declared first: members are destroyed in reverse order. Frames and Save enter
// the world's scope themselves; a test that touches the scene directly has to open its own.
struct ViewShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  Shot size;

  explicit ViewShot(Shot s) : size(s) {
    std::string why;
    platform = testwindow::Open(app, why, engine::PlatformOptions{.width = s.width, .height = s.height});
    // ADD_FAILURE records the failure but does not stop the test, so every test checks platform
    // before going on.
    if (!platform) ADD_FAILURE() << "no OpenGL context under the offscreen driver: " << why;
  }
  ~ViewShot() {
    if (platform) platform->Close();
  }
  // Each frame advances by a fixed dt, so n frames mean the same stretch of game time on a slow
  // machine as on a fast one: 30 frames are half a second.
  void Frames(int n, double dt = 1.0 / 60.0) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(dt);
  }
  bool Save(const std::string& screen, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + testsupport::ShotStem(screen, size) + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    // Reading the file back checks that the PNG was written and decodes, and that the frame really
    // has the requested size, which the pixel boxes in the tests depend on.
    return testsupport::Load(path, picture) && picture.width == size.width && picture.height == size.height;
  }
};

engine::Color FromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Pixels whose hue is within 25 degrees of the colour's and that are clearly coloured.
int CountHue(const Picture& picture, const engine::UiBox& box, const engine::Color& c) {
  // Hue in degrees from 0 up to 360, or -1 for a grey, which has none.
  auto hue = [](float r, float g, float b) {
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    if (d < 1e-6f) return -1.0f;
    // Adding 6 before the modulo keeps reds that lean to blue positive: (1, 0, 0.5) gives 5.5, so
    // 330 degrees instead of -30.
    if (hi == r) return 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
    if (hi == g) return 60.0f * ((b - r) / d + 2.0f);
    return 60.0f * ((r - g) / d + 4.0f);
  };
  const float want = hue(c.r, c.g, c.b);
  int n = 0;
  // The box is clamped to the picture, so a box partly outside counts only its visible part and
  // one wholly outside counts 0.
  for (int y = std::max(0, int(box.y)); y < std::min(picture.height, int(box.y + box.height)); ++y) {
    for (int x = std::max(0, int(box.x)); x < std::min(picture.width, int(box.x + box.width)); ++x) {
      const unsigned char* p = picture.At(x, y);
      const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
      // The hue of a nearly grey pixel swings on tiny channel differences, so a spread of 10
      // levels of 255 or less is skipped.
      if (std::max({r, g, b}) - std::min({r, g, b}) < 0.04f) continue;
      const float h = hue(r, g, b);
      const float d = std::fabs(h - want);
      // Hue is a circle: 350 and 10 differ by 340 one way but 20 the other, so the pixel counts.
      n += std::min(d, 360.0f - d) < 25.0f;
    }
  }
  return n;
}

class ArenaViewShot : public testing::TestWithParam<Shot> {};

TEST_P(ArenaViewShot, EachArenaAtRoundStart) {
  const Shot size = GetParam();
  // The catalog is loaded inside a world's scope, so the end of the loop is known only once the
  // next ViewShot is open. Each arena gets a fresh world, and one more is opened just to find that
  // no arena is left.
  for (int index = 0;; ++index) {
    ViewShot shot(size);
    if (!shot.platform) return;
    std::shared_ptr<const game::ArenaDefinition> arena;
    {
      engine::World::Scope scope(shot.world);
      const auto catalog = game::ArenaCatalog::Load();
      if (index >= catalog->Count()) break;
      arena = catalog->At(index);
      // Mode and arena are selected before the scene loads; the ArenaId check below confirms that
      // the scene took up the selection.
      game::MatchModeSelection::Select(game::GameMode::OrvelleSurvival);
      game::ArenaSelection::Select(arena->ArenaId());
      game::PrototypeArenaScene::Register(shot.world.Scenes(), {.autoplay = true});
      ASSERT_TRUE(shot.world.Scenes().Load(game::PrototypeArenaScene::Name));
    }
    shot.Frames(20);
    // All arenas share the checks below, so the trace tells which one failed.
    SCOPED_TRACE(arena->DisplayName());
    engine::World::Scope scope(shot.world);
    auto* view = shot.world.GetScene().FindFirst<game::ArenaPresentation>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Definition(), nullptr);
    EXPECT_EQ(view->Definition()->ArenaId(), arena->ArenaId());
    ASSERT_NE(view->Status(), nullptr);
    Picture picture;
    ASSERT_TRUE(shot.Save("arena-" + Slug(arena->DisplayName()) + "-round-start", picture));
    // The banner names the arena, in its calm colour, near the top.
    const engine::UiBox banner = view->Status()->Owner().Find<engine::UiRect>()->ScreenBox();
    EXPECT_EQ(view->Status()->Text(), game::ArenaPresentation::BannerText(*arena, view->Previous()));
    EXPECT_GT(banner.y, size.height * 0.7f);
    EXPECT_GT(testsupport::CountIn(picture, banner, game::ArenaPresentation::CalmColor, 40), 40);
    // The ground in the middle of the picture wears the theme's stone.
    const engine::UiBox middle{size.width * 0.4f, size.height * 0.35f, size.width * 0.2f, size.height * 0.3f};
    const engine::Color stone = FromVec4(arena->ThemeDefinition().stoneTint);
    // At least 30% of the box must match: at 1280x720 it is 256 by 216 pixels, so about 16,600 of
    // 55,296.
    EXPECT_GT(CountHue(picture, middle, stone), int(middle.width * middle.height * 0.3f));
  }
}

// A scene of the arena alone under the game's fixed camera, driven snapshot by snapshot.
struct CollapseStage {
  // Held by reference, so the ViewShot must outlive the stage; the tests declare it first.
  ViewShot& shot;
  std::shared_ptr<const game::ArenaDefinition> arena;
  game::ArenaPresentation* view = nullptr;

  CollapseStage(ViewShot& s, std::int32_t arenaId) : shot(s) {
    engine::World::Scope scope(shot.world);
    engine::Scene& scene = shot.world.GetScene();
    game::PlainArenaStage::Build(scene);
    scene.CreateEntity("CombatVFX").Add<game::CombatVFXController>();
    arena = game::ArenaCatalog::Load()->Resolve(arenaId);
    view = &scene.CreateEntity("Arena").Add<game::ArenaPresentation>();
  }
  void Apply(int phase, int warning) {
    engine::World::Scope scope(shot.world);
    game::ArenaSnapshot s;
    s.ArenaId = arena->ArenaId();
    s.LayoutId = arena->Layout(0)->Id();
    s.Round = 1;
    s.Phase = phase;
    // Regions are lost from the highest index down. With four regions, phase 0 gives 1111, phase 1
    // gives 0111 and phase 3 gives 0001, leaving region 0. The phase must not exceed the region
    // count, or the shift would be negative.
    s.SafeRegionMask = (1 << (arena->RegionCount() - phase)) - 1;
    s.WarningRegion = warning;
    view->Apply(*arena, s);
  }
  engine::UiBox Banner() const { return view->Status()->Owner().Find<engine::UiRect>()->ScreenBox(); }
  engine::Color Warning() const { return FromVec4(arena->ThemeDefinition().warningColor); }
};

TEST_P(ArenaViewShot, ARegionMidCollapseUnderTheWarningBanner) {
  ViewShot shot(GetParam());
  if (!shot.platform) return;
  CollapseStage stage(shot, 101);
  // Region 3 is first shown standing and warned; the next snapshot drops it from the safe mask,
  // which starts the sink.
  stage.Apply(0, 3);
  shot.Frames(5);
  stage.Apply(1, 2);
  shot.Frames(18);  // 0.3 s into the 0.65 s sink
  {
    engine::World::Scope scope(shot.world);
    // Still active yet more than one unit down: the region is caught on its way, neither standing
    // nor already hidden.
    EXPECT_TRUE(stage.view->Region(3)->ActiveSelf());
    EXPECT_LT(stage.view->Region(3)->GetTransform().LocalPosition().y, -1.0f);
  }
  Picture picture;
  ASSERT_TRUE(shot.Save("arena-mid-collapse", picture));
  EXPECT_EQ(stage.view->Status()->Text(), game::ArenaPresentation::CollapseText);
  EXPECT_GT(testsupport::CountIn(picture, stage.Banner(), stage.Warning(), 40), 60) << "the banner in warning colour";
}

TEST_P(ArenaViewShot, TheFinalCollapseBanner) {
  ViewShot shot(GetParam());
  if (!shot.platform) return;
  CollapseStage stage(shot, 104);
  // With no earlier snapshot there is nothing to sink from: the lost regions are expected to be
  // inactive after 10 frames, sooner than a 0.65 s sink would end.
  stage.Apply(3, 0);
  shot.Frames(10);
  Picture picture;
  ASSERT_TRUE(shot.Save("arena-final-collapse", picture));
  EXPECT_EQ(stage.view->Status()->Text(), game::ArenaPresentation::FinalCollapseText);
  EXPECT_GT(testsupport::CountIn(picture, stage.Banner(), stage.Warning(), 40), 60);
  // Only the heart of the arena is left, glowing; the rest is Void.
  engine::World::Scope scope(shot.world);
  for (int r = 1; r < 4; ++r) EXPECT_FALSE(stage.view->Region(r)->ActiveSelf()) << r;
}

TEST_P(ArenaViewShot, TheMainMenuWithItsBackdropProp) {
  const Shot size = GetParam();
  ViewShot shot(size);
  if (!shot.platform) return;
  {
    engine::World::Scope scope(shot.world);
    game::MainMenuScene::Register(shot.world.Scenes());
    ASSERT_TRUE(shot.world.Scenes().Load(game::MainMenuScene::Name));
  }
  shot.Frames(30);
  Picture picture;
  ASSERT_TRUE(shot.Save("main-menu-backdrop", picture));
  engine::World::Scope scope(shot.world);
  auto* prop = shot.world.GetScene().FindFirst<game::MenuOrvelleBackdrop>();
  ASSERT_NE(prop, nullptr);
  // The prop shows through the menu: pixels other than the background where it stands.
  const engine::Camera* camera = engine::Camera::MainOf(shot.world.GetScene());
  const engine::Vec3 at = camera->WorldToScreenPoint(prop->GetTransform().Position());
  const engine::UiBox around{at.x - 60.0f, at.y - 40.0f, 120.0f, 80.0f};
  const int background = testsupport::CountIn(picture, around, game::ProductionUi::Background, 4);
  // The box holds 9,600 pixels and fewer than 7,680 may be background, so over a fifth must show
  // something else.
  EXPECT_LT(background, int(around.width * around.height * 0.8f));
}

// Every test runs once per size. The box fractions scale with the picture, while the minimum
// banner pixel counts are the same for both.
INSTANTIATE_TEST_SUITE_P(Screens, ArenaViewShot, testing::Values(Shot{1280, 720}, Shot{1170, 540}), ShotName);

}  // namespace
