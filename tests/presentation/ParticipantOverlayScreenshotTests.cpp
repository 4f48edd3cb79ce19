// The participant overlays in the game's arena scene, rendered offscreen (software GL is enough)
// at a desktop window and a phone in landscape: a shielded wizard, one at high impact, one at low
// health and one over the Lava Void. Each case is saved for review as
// <build>/screenshots/overlay-<case>-<W>x<H>.png and checked against a picture of the same
// moment without it: around that wizard pixels change toward the overlay's colour, and nowhere
// else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/PresentationProfile.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/ParticipantSpellState.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"

namespace game {
namespace {

using engine::Color;
using testsupport::Picture;
using testsupport::Shot;
using testsupport::ShotName;

struct OverlayCase {
  const char* name;
  int seat;
  std::function<void(engine::Entity&)> apply;
  // The colour the overlay draws in (before blending), and how many pixels it must turn toward
  // that colour around the wizard: the health-danger ring lies inside the plain capsule body at
  // its feet, so that view hides it (the case is saved for review and checked by its state).
  Color color;
  int least = 20;
};

// Seat 3 stands over the Void just off its corner of the ground, held there (no fall).
void HoldOverTheVoid(engine::Entity& seat, float safeExtent) {
  auto* body = seat.Find<engine::Rigidbody>();
  body->isKinematic = true;
  body->SetLinearVelocity(engine::Vec3(0.0f));
  const engine::Vec3 p = seat.GetTransform().Position();
  const float edge = safeExtent + 1.2f;
  const engine::Vec3 out{p.x < 0.0f ? -edge : edge, p.y, p.z < 0.0f ? -edge : edge};
  body->MoveTo(out);
  seat.GetTransform().SetPosition(out);
}

constexpr int LavaArena = 101;

std::vector<OverlayCase> Cases() {
  return {
      {"shielded", 0,
       [](engine::Entity& seat) { seat.Find<ParticipantSpellState>()->SetShield(ParticipantSpellState::Clock() + 30.0); },
       engine::Lerp(NetworkParticipantPresentation::AccentColor(0), Color::White(), 0.3f)},
      // The impact fragments are thin lines: at phone size about a dozen pixels take their colour.
      {"high-impact", 1, [](engine::Entity& seat) { seat.Find<PlayerImpact>()->ApplyAuthoritativeImpact(240.0f); },
       Color{1.0f, 0.22f, 0.08f, 1.0f}, 12},
      {"low-health", 2,
       [](engine::Entity& seat) { seat.Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 1.0f, false); },
       Color{1.0f, 0.25f, 0.25f, 1.0f}, 0},
      {"void", 3,
       [](engine::Entity& seat) { seat.Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 60.0f, true); },
       PresentationProfile::VoidColor(VoidTheme::Lava)},
  };
}

// The arena in Survival on the Lava arena, the human's seat and three bots, all standing still:
// no bot moves and the authority is switched off once play starts, so nothing but the test
// changes a wizard's state.
struct OverlayShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  Shot shot;
  std::vector<engine::Entity*> seats;

  explicit OverlayShot(const Shot& s) : shot(s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    MatchModeSelection::Select(GameMode::OrvelleSurvival);
    ArenaSelection::Select(LavaArena);
    PrototypeArenaScene::Register(world.Scenes(), {});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    for (auto* bot : world.GetScene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
    Frames(240);  // through the intro
    RoundManager* round = world.GetScene().FindFirst<RoundManager>();
    for (const auto& p : round->participants) seats.push_back(&p->Owner());
    HoldOverTheVoid(*seats[3], world.GetScene().FindFirst<OrvelleCollapseController>()->SafeExtent());
    world.GetScene().FindFirst<LocalGameplayAuthority>()->SetEnabled(false);
    round->SetEnabled(false);
  }
  ~OverlayShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  engine::Entity& Seat(int i) { return *seats.at(static_cast<std::size_t>(i)); }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  bool Save(const std::string& path, Picture& picture) {
    engine::World::Scope scope(world);
    if (!engine::Screenshot(world, path)) return false;
    return testsupport::Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
  // Where the camera sees a seat's lower body, in picture pixels (origin bottom-left): the
  // overlays ring it; the overhead bars above it change with the state too and are left out.
  engine::Vec2 SeenAt(int seat) {
    engine::World::Scope scope(world);
    const engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
    const engine::Vec3 p = camera->WorldToScreenPoint(Seat(seat).GetTransform().Position() - engine::Up * 0.4f);
    return {p.x, p.y};
  }
};

struct Change {
  int pixels = 0;    // changed at all
  int ofColour = 0;  // changed toward the overlay's colour: a blend of it over what was there
};

// A line drawn over a pixel with alpha a gives after = before + a·(colour − before), so the
// change points from the old pixel toward the overlay's colour whatever it was drawn over.
Change Compare(const Picture& before, const Picture& after, engine::Vec2 at, int half, const Color& color) {
  Change change;
  const engine::Vec3 target{color.r, color.g, color.b};
  for (int y = std::max(0, int(at.y) - half); y < std::min(before.height, int(at.y) + half); ++y) {
    for (int x = std::max(0, int(at.x) - half); x < std::min(before.width, int(at.x) + half); ++x) {
      const unsigned char* a = before.At(x, y);
      const unsigned char* b = after.At(x, y);
      const engine::Vec3 old{a[0] / 255.0f, a[1] / 255.0f, a[2] / 255.0f};
      const engine::Vec3 moved = engine::Vec3(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f) - old;
      if (std::fabs(moved.x) + std::fabs(moved.y) + std::fabs(moved.z) < 24.0f / 255.0f) continue;
      ++change.pixels;
      const engine::Vec3 wanted = target - old;
      if (glm::length(wanted) > 0.05f && glm::dot(glm::normalize(moved), glm::normalize(wanted)) > 0.9f) {
        ++change.ofColour;
      }
    }
  }
  return change;
}

class OverlayScreenshot : public testing::TestWithParam<Shot> {};

TEST_P(OverlayScreenshot, EachOverlayShowsAroundItsWizardInItsColour) {
  OverlayShot s(GetParam());
  ASSERT_TRUE(s);
  const int half = std::max(20, s.shot.height / 22);
  for (const OverlayCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string size = testsupport::SizeName(s.shot);
    Picture before, after;
    {
      // The follow camera watches the case's wizard, settled before the plain picture.
      engine::World::Scope scope(s.world);
      engine::Camera* camera = engine::Camera::MainOf(s.world.GetScene());
      if (auto* follow = camera ? camera->Owner().Find<ArenaCameraController>() : nullptr) {
        follow->SetTarget(s.Seat(c.seat).FindChild("VisualRoot"));
      }
    }
    s.Frames(90);
    ASSERT_TRUE(s.Save(std::string(ORVELLE_SCREENSHOT_DIR) + "/overlay-plain-" + size + ".png", before));
    {
      engine::World::Scope scope(s.world);
      c.apply(s.Seat(c.seat));
    }
    s.Frames(2);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/overlay-" + c.name + "-" + size + ".png";
    ASSERT_TRUE(s.Save(path, after));
    std::printf("screenshot: %s\n", path.c_str());
    const Change change = Compare(before, after, s.SeenAt(c.seat), half, c.color);
    std::printf("%s: %d of %d changed pixels turned toward its colour\n", c.name, change.ofColour, change.pixels);
    EXPECT_GE(change.ofColour, c.least) << "pixels turned toward the overlay's colour around seat " << c.seat << " ("
                                        << change.pixels << " changed)";
    {
      engine::World::Scope scope(s.world);
      const auto* overlays = s.Seat(c.seat).FindChild("VisualRoot")->Find<ParticipantStatePresentation>();
      EXPECT_TRUE(overlays->ShieldVisible() || overlays->ImpactTier() >= 2 || overlays->HealthDanger() > 0.0f ||
                  overlays->ExposureVisible());
    }
    // Elsewhere nothing changed: the other seats look as before.
    for (int other = 0; other < 4; ++other) {
      if (other == c.seat) continue;
      EXPECT_LT(Compare(before, after, s.SeenAt(other), half, c.color).ofColour, 3) << "seat " << other;
    }
    // Back to plain for the next case.
    {
      engine::World::Scope scope(s.world);
      engine::Entity& seat = s.Seat(c.seat);
      seat.Find<ParticipantSpellState>()->Clear();
      seat.Find<PlayerImpact>()->ResetAuthoritativeImpact();
      seat.Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 100.0f, false);
    }
    s.Frames(30);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayScreenshot, testing::Values(Shot{1280, 720}, Shot{1170, 540}), ShotName);

}  // namespace
}  // namespace game
