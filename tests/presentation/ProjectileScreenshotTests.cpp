// Each spell's projectile in flight over the game's own arena, rendered offscreen at the two
// screen sizes the game is checked at, saved for review with a contact sheet per size. A bot
// match is loaded and its bots held still, so nothing else flies; each projectile is dressed and
// styled as the game's template does and flown across the ground for a few frames, so its trail
// is drawn. The spell's colour must show near the projectile (by hue, not a golden image).
// Last, the first wizard's aim line is shown aimed at a place, with its ground marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Screenshot.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/AimIndicator.h"
#include "game/presentation/AimIndicatorLook.h"
#include "game/presentation/PresentationProfile.h"
#include "game/presentation/ProjectileLook.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/Projectile.h"
#include "../engine/platform/TestWindow.h"

namespace {

using testsupport::Hsv;
using testsupport::HueDistance;
using testsupport::Load;
using testsupport::Picture;
using testsupport::Shot;
using testsupport::SizeName;
using testsupport::ToHsv;

using engine::Vec3;
using game::ProjectileKind;
using game::SpellId;

struct Flight {
  SpellId spell;
  const char* name;
};

const Flight Flights[] = {
    {SpellId::FireOrb, "fire-orb"},       {SpellId::Repulse, "repulse"},
    {SpellId::Blink, "blink"},            {SpellId::OrvelleShield, "orvelle-shield"},
    {SpellId::ElectricShock, "electric-shock"}, {SpellId::TimeRewind, "time-rewind"},
    {SpellId::GravityWell, "gravity-well"}, {SpellId::RicochetOrb, "ricochet-orb"},
    {SpellId::RiftSwap, "rift-swap"},     {SpellId::Splitter, "splitter"},
    {SpellId::Meteor, "meteor"},
};

// In image rows, row 0 at the top.
struct Box {
  int x0, y0, x1, y1;
};

// Pixels in the box of the spell's hue: within 16° of it, at least 60 % of its saturation (the
// warm ground is never that saturated in a warm hue), not dark.
int SpellPixels(const Picture& p, const Box& box, const engine::Color& spell) {
  const Hsv want = ToHsv(spell.r, spell.g, spell.b);
  int count = 0;
  for (int y = std::max(box.y0, 0); y < std::min(box.y1, p.height); ++y) {
    for (int x = std::max(box.x0, 0); x < std::min(box.x1, p.width); ++x) {
      const unsigned char* c = p.AtRow(x, y);
      const Hsv got = ToHsv(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
      if (got.v > 0.35f && got.s >= 0.6f * want.s && HueDistance(got.h, want.h) < 16.0f) ++count;
    }
  }
  return count;
}

class ProjectileShots : public ::testing::TestWithParam<Shot> {};

TEST_P(ProjectileShots, EverySpellsProjectileShowsItsColourInFlight) {
  const Shot size = GetParam();
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::string why;
  auto platform = testwindow::Open(app, why, engine::PlatformOptions{.headless = false, .width = size.width, .height = size.height});
  if (!platform) GTEST_SKIP() << "no OpenGL context available: " << why;
  engine::World::Scope scope(world);
  game::MatchModeSelection::Select(game::GameMode::OrvelleSurvival);
  game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true});
  ASSERT_TRUE(world.Scenes().Load(game::PrototypeArenaScene::Name));
  app.RunFrames(2);
  for (auto* bot : world.GetScene().FindAll<game::SimpleArenaBot>()) bot->SetEnabled(false);
  app.RunFrames(60 * 5);  // past the round intro's countdown
  const engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
  ASSERT_NE(camera, nullptr);

  const std::filesystem::path folder = ORVELLE_SCREENSHOT_DIR;
  // The contact sheet: one tile around each projectile, shown twice as large, four to a row.
  constexpr int Zoom = 2, TileW = 320, TileH = 180, Columns = 4;
  constexpr int Rows = (std::size(Flights) + Columns - 1) / Columns;
  engine::PixelImage sheet;
  sheet.width = TileW * Columns;
  sheet.height = TileH * Rows;
  sheet.rgba.assign(std::size_t(sheet.width) * std::size_t(sheet.height) * 4, 255);
  for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 24;

  int index = 0;
  for (const Flight& shot : Flights) {
    SCOPED_TRACE(shot.name);
    // The splitter flies as its main body with two shards already split off beside it.
    std::vector<std::pair<engine::Entity*, Vec3>> flying;  // object, offset from the main one
    auto launch = [&](ProjectileKind kind, const Vec3& offset) {
      engine::Entity* go = nullptr;
      {
        engine::Scene::BuildScope build(world.GetScene());
        go = &world.GetScene().CreateEntity("Projectile");
        go->GetTransform().SetPositionAndRotation({-3.0f, 1.1f, 0.0f}, engine::LookRotation({1.0f, 0.0f, 0.0f}));
        game::ProjectileLook::Dress(*go);
      }
      game::ProjectileLook::Style(*go, shot.spell, kind);
      flying.emplace_back(go, offset);
    };
    if (shot.spell == SpellId::Splitter) {
      launch(ProjectileKind::SplitterMain, {0.0f, 0.0f, 0.0f});
      launch(ProjectileKind::SplitterShard, {-0.4f, 0.0f, 1.0f});
      launch(ProjectileKind::SplitterShard, {-0.4f, 0.0f, -1.0f});
    } else {
      launch(ProjectileKind::Standard, {0.0f, 0.0f, 0.0f});
    }
    // Flown at 13 units a second for a quarter of a second.
    Vec3 head{-3.0f, 1.1f, 0.0f};
    for (int frame = 0; frame < 15; ++frame) {
      head.x += 13.0f / 60.0f;
      for (auto& [go, offset] : flying) go->GetTransform().SetPosition(head + offset);
      app.Frame(1.0 / 60.0);
    }
    const std::string stem = testsupport::ShotStem("projectile-" + std::string(shot.name), size);
    const std::string file = (folder / (stem + ".png")).string();
    ASSERT_TRUE(engine::Screenshot(world, file));
    Picture picture;
    ASSERT_TRUE(Load(file, picture));
    ASSERT_EQ(picture.width, size.width);
    ASSERT_EQ(picture.height, size.height);

    // Where the camera sees the head; the trail runs back toward -x, to the left.
    const Vec3 seen = camera->WorldToScreenPoint(head);
    const int cx = int(seen.x), cy = picture.height - 1 - int(seen.y);
    const Box near{cx - 110, cy - 40, cx + 24, cy + 40};
    const int pixels = SpellPixels(picture, near, game::PresentationProfile::SpellColor(shot.spell));
    EXPECT_GE(pixels, 40) << "spell-coloured pixels near (" << cx << ", " << cy << ") in " << file;

    // Its tile on the contact sheet, the projectile a little right of centre.
    const int tx = (index % Columns) * TileW, ty = (index / Columns) * TileH;
    for (int y = 0; y < TileH; ++y) {
      for (int x = 0; x < TileW; ++x) {
        const int px = cx - TileW * 2 / (3 * Zoom) + x / Zoom, py = cy - TileH / (2 * Zoom) + y / Zoom;
        if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
        const unsigned char* src = picture.AtRow(px, py);
        std::uint8_t* dst = &sheet.rgba[(std::size_t(ty + y) * std::size_t(sheet.width) + std::size_t(tx + x)) * 4];
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
      }
    }
    ++index;
    for (auto& [go, offset] : flying) world.GetScene().Destroy(*go);
    app.RunFrames(20);  // the trails of the last shot gone
  }
  EXPECT_TRUE(engine::WritePng((folder / ("projectiles-sheet-" + SizeName(size) + ".png")).string(), sheet));

  // The aim line of the first seat's wizard, aimed at a place near the middle of the arena.
  auto* round = world.GetScene().FindFirst<game::RoundManager>();
  ASSERT_NE(round, nullptr);
  engine::Entity& wizard = round->participants.front()->Owner();
  engine::Entity& object = world.GetScene().CreateEntity("AimIndicator", &wizard.GetTransform());
  const game::AimIndicatorLook::Parts look = game::AimIndicatorLook::Apply(object);
  auto& aim = object.Add<game::AimIndicator>();
  aim.Configure(&wizard, look.line, look.marker);
  const Vec3 from = wizard.GetTransform().Position();
  const Vec3 target{0.0f, 0.5f, 0.0f};
  aim.ShowDestination(target - from, target);
  app.RunFrames(3);
  const std::string file = (folder / ("aim-indicator-" + SizeName(size) + ".png")).string();
  ASSERT_TRUE(engine::Screenshot(world, file));
  Picture picture;
  ASSERT_TRUE(Load(file, picture));
  auto seenAt = [&](const Vec3& p) {
    const Vec3 s = camera->WorldToScreenPoint(p);
    return std::pair<int, int>{int(s.x), picture.height - 1 - int(s.y)};
  };
  const Vec3 middle = (look.line->GetPosition(0) + look.line->GetPosition(1)) * 0.5f;
  const auto [mx, my] = seenAt(middle);
  EXPECT_GE(SpellPixels(picture, {mx - 20, my - 20, mx + 20, my + 20}, game::AimIndicatorLook::LineStart), 20)
      << "the aim line's colour near (" << mx << ", " << my << ")";
  const auto [tx, ty] = seenAt(look.marker->GetTransform().Position());
  EXPECT_GE(SpellPixels(picture, {tx - 30, ty - 24, tx + 30, ty + 24}, game::AimIndicatorLook::LineStart), 20)
      << "the marker ring near (" << tx << ", " << ty << ")";
  platform->Close();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProjectileShots, ::testing::Values(Shot{1280, 720}, Shot{1170, 540}),
                         testsupport::ShotName);

}  // namespace
