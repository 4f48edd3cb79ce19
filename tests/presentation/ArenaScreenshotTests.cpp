// A bot match of the game's arena scene, rendered (software GL is enough) and saved as a PNG:
// the picture shows the ground in its arena's stone, the dark Void around it and four wizards, each in its own
// identity colour where the camera sees it. Pixels are checked by hue, not against a golden
// image, so lighting and rasteriser differences do not matter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScreenPicture.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/PlainPalette.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/ParticipantSpellState.h"
#include "../engine/platform/TestWindow.h"

namespace {

using testsupport::Hsv;
using testsupport::HueDistance;
using testsupport::Picture;
using testsupport::ToHsv;

// Pixels here are counted in image rows, row 0 at the top.
Hsv PixelHsv(const Picture& png, int x, int y) {
  const unsigned char* p = png.AtRow(x, y);
  return ToHsv(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
}

// The seat whose identity hue a clearly coloured pixel is nearest to (within 40°), or -1: the
// muted ground, the dark Void, grey pillars and white highlights belong to nobody. Warm light
// shifts every hue a little, so nearest wins rather than an exact match.
int IdentityOf(const Hsv& p) {
  if (p.s < 0.58f || p.v < 0.3f) return -1;
  int best = -1;
  float bestDistance = 40.0f;
  for (int id = 0; id < 4; ++id) {
    const engine::Color c = game::PlainPalette::Accent(id);
    const float d = HueDistance(p.h, ToHsv(c.r, c.g, c.b).h);
    if (d < bestDistance) {
      bestDistance = d;
      best = id;
    }
  }
  return best;
}

// Lit stone of the arena's theme: near the stone tint's hue, muted, not dark.
bool IsGroundPixel(const Hsv& p, const Hsv& stone) {
  return HueDistance(p.h, stone.h) < 30.0f && p.s > 0.08f && p.s < 0.58f && p.v > 0.3f;
}

bool IsVoidPixel(const unsigned char* p) { return p[0] < 40 && p[1] < 40 && p[2] < 50; }

struct ArenaShot : ::testing::Test {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;

  void SetUp() override {
    std::string why;
    platform = testwindow::Open(app, why);
    if (!platform) GTEST_SKIP() << "no OpenGL context available: " << why;
    engine::World::Scope scope(world);
    game::MatchModeSelection::Select(game::GameMode::OrvelleSurvival);
    game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true});
    ASSERT_TRUE(world.Scenes().Load(game::PrototypeArenaScene::Name));
  }
  void TearDown() override {
    if (platform) platform->Close();
  }
};

// Where the camera sees each participant, in picture pixels (row 0 at the top).
std::vector<engine::Vec2> SeenAt(engine::World& world, const game::RoundManager& round, int height) {
  const engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
  std::vector<engine::Vec2> points;
  for (const auto& ref : round.participants) {
    const engine::Vec3 p = camera->WorldToScreenPoint(ref->GetTransform().Position());
    points.push_back({p.x, float(height - 1) - p.y});
  }
  return points;
}

// Everybody still standing on the ground (a wizard in the Void wears its tint), neither flashing
// from a hit nor behind a shield (both pale its colours), well inside the picture (the camera
// follows seat 0, so the others come and go) and no two wizards overlapping.
bool ClearView(engine::World& world, const game::RoundManager& round, int width, int height) {
  for (const auto& ref : round.participants) {
    if (!ref || ref->IsEliminated()) return false;
    const auto* health = ref->Find<game::ParticipantHealth>();
    if (health && health->VoidExposed()) return false;
    const auto* spells = ref->Find<game::ParticipantSpellState>();
    if (spells && spells->ShieldActive()) return false;
    const auto* feedback = ref->Find<game::ParticipantVisualFeedback>();
    if (feedback && feedback->IsFlashing()) return false;
  }
  const auto points = SeenAt(world, round, height);
  for (const engine::Vec2& p : points) {
    if (p.x < 60.0f || p.x > float(width) - 60.0f || p.y < 90.0f || p.y > float(height) - 60.0f) return false;
  }
  for (std::size_t a = 0; a < points.size(); ++a) {
    for (std::size_t b = a + 1; b < points.size(); ++b) {
      if (glm::distance(points[a], points[b]) < 90.0f) return false;
    }
  }
  return true;
}

TEST_F(ArenaShot, ABotMatchShowsTheGroundAndFourWizardsInTheirOwnColours) {
  engine::World::Scope scope(world);
  auto* round = world.GetScene().FindFirst<game::RoundManager>();
  ASSERT_NE(round, nullptr);
  ASSERT_EQ(round->participants.size(), 4u);
  // The intro, then play until the camera sees all four apart (bots move all the time).
  app.RunFrames(200);
  bool clear = false;
  for (int frame = 0; frame < 60 * 40 && !clear; ++frame) {
    app.Frame(1.0 / 60.0);
    clear = ClearView(world, *round, 1280, 720);
  }
  ASSERT_TRUE(clear) << "within 40 s of play the camera sees the four wizards apart";

  const auto path = std::filesystem::temp_directory_path() / ("orvelle_arena_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(engine::Screenshot(world, path.string()));
  Picture png;
  ASSERT_TRUE(testsupport::Load(path.string(), png));
  ASSERT_EQ(png.width, 1280);
  ASSERT_EQ(png.height, 720);

  // The ground fills the middle of the picture, the Void its top corners.
  const auto* arena = world.GetScene().FindFirst<game::OrvelleCollapseController>();
  ASSERT_TRUE(arena && arena->Definition());
  const glm::vec4 tint = arena->Definition()->ThemeDefinition().stoneTint;
  const Hsv stone = ToHsv(tint.x, tint.y, tint.z);
  int ground = 0, samples = 0;
  for (int y = 200; y < 520; y += 8) {
    for (int x = 440; x < 840; x += 8) {
      ++samples;
      ground += IsGroundPixel(PixelHsv(png, x, y), stone);
    }
  }
  EXPECT_GT(ground, samples / 2) << "of " << samples << " samples in the middle";
  EXPECT_TRUE(IsVoidPixel(png.AtRow(8, 8)));
  EXPECT_TRUE(IsVoidPixel(png.AtRow(png.width - 9, 8)));

  // Each wizard shows in its own colour around where the camera sees it, and no other
  // wizard's colour rivals it there.
  const auto seen = SeenAt(world, *round, png.height);
  for (std::size_t seat = 0; seat < round->participants.size(); ++seat) {
    const game::PlayerElimination* participant = round->participants[seat].Get();
    const int id = participant->Find<game::ParticipantIdentity>()->participantId;
    const int cx = int(seen[seat].x), cy = int(seen[seat].y);
    std::vector<int> counts(4, 0);
    for (int y = std::max(0, cy - 40); y < std::min(png.height, cy + 40); ++y) {
      for (int x = std::max(0, cx - 30); x < std::min(png.width, cx + 30); ++x) {
        if (const int seat = IdentityOf(PixelHsv(png, x, y)); seat >= 0) ++counts[std::size_t(seat)];
      }
    }
    const int own = counts[std::size_t(id)];
    int strongestOther = 0;
    for (int other = 0; other < 4; ++other) {
      if (other != id) strongestOther = std::max(strongestOther, counts[std::size_t(other)]);
    }
    // A wizard far up the picture with its back turned shows about 85 pixels of its colour.
    EXPECT_GT(own, 60) << participant->Owner().Name() << " at (" << cx << ", " << cy << ")";
    EXPECT_GT(own, 3 * strongestOther) << participant->Owner().Name() << ": its own colour dominates where it stands";
  }
  // A failed check keeps the picture for a look.
  if (HasFailure()) {
    std::printf("arena screenshot kept at %s\n", path.string().c_str());
  } else {
    std::filesystem::remove(path);
  }
}

}  // namespace
