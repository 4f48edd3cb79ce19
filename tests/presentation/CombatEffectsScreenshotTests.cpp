// The line effects rendered over the arena (software GL is enough) at a desktop window and at a
// phone in landscape: a contact sheet of twelve recipes laid out over the stone platform, and
// single shots of an elimination, an extreme knockback and a blink out over the dark Void, a
// few frames in.
// Saved for review as <build>/screenshots/fx-<shot>-<W>x<H>.png; each effect is checked by the
// hue of its spell's colour where the camera sees it, so lighting differences do not matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "../support/ScreenPicture.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/PlainArenaStage.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/PresentationProfile.h"
#include "game/scenes/PrototypeArenaScene.h"

namespace game {
namespace {

using testsupport::Hsv;
using testsupport::HueDistance;
using testsupport::ToHsv;

using engine::Color;
using engine::Vec3;

using testsupport::Shot;
using testsupport::ShotName;

// One effect of a shot: what to play, where it shows, and in which colour.
struct Spot {
  const char* name;
  Vec3 at;
  Color color;
  std::function<void(CombatVFXController&, const Vec3&)> play;
};

struct EffectsShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  Shot size;

  explicit EffectsShot(const Shot& s) : size(s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    MatchModeSelection::Select(GameMode::SuddenSkorrun);
    PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    for (auto* bot : world.GetScene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
    // Past the intro countdown, which would cover the middle of the platform.
    auto* round = world.GetScene().FindFirst<RoundManager>();
    for (int i = 0; i < 60 * 10 && round->State() != RoundState::Playing; ++i) Frames(1);
    EXPECT_EQ(round->State(), RoundState::Playing);
    // The recipes are reviewed over the whole platform: the stage's overview, not the follow view.
    engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
    if (auto* follow = camera ? camera->Owner().Find<ArenaCameraController>() : nullptr) follow->SetEnabled(false);
    if (camera) {
      camera->Owner().GetTransform().SetPositionAndRotation(
          PlainArenaStage::Eye, engine::LookRotation(PlainArenaStage::LookAt - PlainArenaStage::Eye));
    }
    Frames(1);
  }
  ~EffectsShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  // Points the follow camera at a still marker there and lets it settle.
  void Watch(const Vec3& where) {
    {
      engine::World::Scope scope(world);
      engine::Entity& marker = world.GetScene().CreateEntity("CameraMarker");
      marker.GetTransform().SetPosition(where);
      engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
      if (auto* follow = camera ? camera->Owner().Find<ArenaCameraController>() : nullptr) {
        follow->SetEnabled(true);
        follow->SetTarget(&marker);
      }
    }
    Frames(90);
  }
  void Frames(int n, double step = 1.0 / 60.0) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(step);
  }

  bool Save(const std::string& path, testsupport::Picture& picture) {
    engine::World::Scope scope(world);
    if (!engine::Screenshot(world, path) || !testsupport::Load(path, picture)) return false;
    return picture.width == size.width && picture.height == size.height;
  }

  // Plays every spot, lets them run `frames` frames of 1/60 s, saves the picture
  // and checks each spot: around where the camera sees it, enough pixels changed from the same
  // view without effects, in the spot's hue.
  void Shoot(const std::string& shot, const std::vector<Spot>& spots, int minimumPixels, int frames = 3) {
    const std::string stem = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + testsupport::ShotStem("fx-" + shot, size);
    testsupport::Picture before, after;
    {
      engine::World::Scope scope(world);
      CombatVFXController* vfx = CombatVFXController::Instance();
      ASSERT_NE(vfx, nullptr);
      vfx->ClearTransientEffects();
    }
    Frames(1);
    ASSERT_TRUE(Save(stem + "-plain.png", before));
    std::remove((stem + "-plain.png").c_str());
    {
      engine::World::Scope scope(world);
      for (const Spot& s : spots) s.play(*CombatVFXController::Instance(), s.at);
    }
    Frames(frames);
    ASSERT_TRUE(Save(stem + ".png", after));
    std::printf("screenshot: %s.png\n", stem.c_str());

    engine::World::Scope scope(world);
    const engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
    ASSERT_NE(camera, nullptr);
    // The search box scales with the picture: about 5 % of its height around the effect.
    const int reach = std::max(20, size.height / 20);
    for (const Spot& s : spots) {
      SCOPED_TRACE(s.name);
      const Vec3 seen = camera->WorldToScreenPoint(s.at);  // pixels, origin bottom-left
      const float want = ToHsv(s.color.r, s.color.g, s.color.b).h;
      int matching = 0;
      for (int y = std::max(0, int(seen.y) - reach); y < std::min(after.height, int(seen.y) + reach); ++y) {
        for (int x = std::max(0, int(seen.x) - reach); x < std::min(after.width, int(seen.x) + reach); ++x) {
          const unsigned char* p = after.At(x, y);
          const unsigned char* q = before.At(x, y);
          if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 40) continue;
          const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
          const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
          if (hi < 0.25f || (hi - lo) / hi < 0.15f) continue;
          if (HueDistance(ToHsv(r, g, b).h, want) < 25.0f) ++matching;
        }
      }
      EXPECT_GE(matching, minimumPixels) << "around (" << int(seen.x) << ", " << int(seen.y) << ") in " << stem;
    }
  }
};

class EffectsScreenshot : public testing::TestWithParam<Shot> {};

Color Spell(SpellId id) { return PresentationProfile::SpellColor(id); }

TEST_P(EffectsScreenshot, TwelveRecipesReadOnTheStonePlatform) {
  EffectsShot shot(GetParam());
  if (!shot) return;
  // A 4 × 3 grid between the wizards' spawns, at a wizard's chest height.
  auto cell = [](int i) { return Vec3(-6.0f + 4.0f * float(i % 4), 1.5f, -3.5f + 3.5f * float(i / 4)); };
  using Q = CompetitiveSpellCue;
  auto cast = [](SpellId id) { return [id](CombatVFXController& v, const Vec3& p) { v.PlayCast(p, {0, 1, 0}, id); }; };
  auto hit = [](SpellId id) {
    return [id](CombatVFXController& v, const Vec3& p) { v.PlayProjectileHit(p, {0, 1, 0}, nullptr, false, id); };
  };
  auto cue = [](Q q, Vec3 toward = {0, 0, 0}) {
    return [q, toward](CombatVFXController& v, const Vec3& p) { v.PlayCompetitive(q, p, p + toward); };
  };
  const std::vector<Spot> spots = {
      {"fire orb cast", cell(0), Spell(SpellId::FireOrb), cast(SpellId::FireOrb)},
      {"ricochet hit", cell(1), Spell(SpellId::RicochetOrb), hit(SpellId::RicochetOrb)},
      {"repulse", cell(2), Spell(SpellId::Repulse), [](CombatVFXController& v, const Vec3& p) { v.PlayRepulse(p, 2.0f); }},
      {"blink arrival", cell(3) + Vec3(0, 0.7f, 0), Spell(SpellId::Blink),
       [](CombatVFXController& v, const Vec3& p) { v.PlayBlinkArrival(p); }},
      {"shield", cell(4), Spell(SpellId::OrvelleShield), cue(Q::ShieldActivated)},
      {"shock bolt", cell(5), Spell(SpellId::ElectricShock), cue(Q::ElectricShockCast, {2.5f, 0, 0})},
      {"rewind", cell(6), Spell(SpellId::TimeRewind), cue(Q::TimeRewindCompleted)},
      {"gravity well", cell(7), Spell(SpellId::GravityWell), cue(Q::GravityWellPlaced)},
      {"rift swap", cell(8), Spell(SpellId::RiftSwap), cue(Q::RiftSwapCompleted, {1.5f, 0, 0})},
      {"splitter split", cell(9), Spell(SpellId::Splitter), cue(Q::SplitterSplit)},
      {"meteor warning", cell(10), Spell(SpellId::Meteor), cue(Q::MeteorTelegraph)},
      {"meteor impact", cell(11), Spell(SpellId::Meteor), cue(Q::MeteorImpact)},
  };
  shot.Shoot("sheet", spots, 12);
}

TEST_P(EffectsScreenshot, AnEliminationAnExtremeKnockbackAndABlinkOverTheVoid) {
  EffectsShot shot(GetParam());
  if (!shot) return;
  const Color eliminationRing{1.0f, 0.3f, 0.12f, 1.0f};
  shot.Shoot("elimination", {{"elimination", {0, 1.5f, 0}, eliminationRing,
                              [](CombatVFXController& v, const Vec3& p) { v.PlayElimination(p, false); }}},
             60, 9);
  shot.Shoot("knockback", {{"extreme knockback", {0, 1.5f, 0}, {1.0f, 0.2f, 0.08f, 1.0f},
                            [](CombatVFXController& v, const Vec3& p) {
                              v.PlayKnockback(p, {0, 1, 0}, 32.0f, 12.0f, 20.0f, 30.0f, false);
                            }}},
           30, 6);
  // Out past the platform's edge, over the dark Void, with the follow camera watching that spot.
  shot.Watch({12.5f, 0.0f, 0.0f});
  shot.Shoot("void-blink", {{"blink over the Void", {12.5f, 1.5f, 0.0f}, Spell(SpellId::Blink),
                             [](CombatVFXController& v, const Vec3& p) { v.PlayBlink(p - Vec3(0, 0, 3), p); }}},
             20);
}

INSTANTIATE_TEST_SUITE_P(Screens, EffectsScreenshot, testing::Values(Shot{1280, 720}, Shot{1170, 540}), ShotName);

}  // namespace
}  // namespace game
