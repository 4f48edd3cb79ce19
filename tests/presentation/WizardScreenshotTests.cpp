// The wizard as the arena camera sees it (the follow camera's 12 up, 10 back, looking one unit
// above the wizard), rendered offscreen at a desktop window and at a phone in landscape: idle,
// mid-cast, flinching, mid-shrink, and the four seats with their nameplates. Saved for review
// as <build>/screenshots/wizard-<shot>-<W>x<H>.png. Each picture is checked where the camera
// sees the parts: the dark hat above the slate robe, the staff's orb glowing in the seat's
// colour, the ground showing where a shrunk wizard stood, and text pixels on each nameplate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/TextMesh.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/PlainArenaFraming.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"

namespace game {
namespace {

using testsupport::Hsv;
using testsupport::HueDistance;
using testsupport::ToHsv;

using engine::Vec3;
using testsupport::Picture;
using testsupport::Shot;
using testsupport::ShotName;

// The arena with its four wizards standing still on a chosen spot, the main camera framing
// them as the follow camera would.
struct WizardShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  Shot shot;

  explicit WizardShot(const Shot& s) : shot(s) {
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
    if (auto* framing = world.GetScene().FindFirst<PlainArenaFraming>()) framing->SetEnabled(false);
    // Through the intro, so the round plays.
    for (int i = 0; i < 60 * 8 && Round().State() != RoundState::Playing; ++i) Frames(1);
  }
  ~WizardShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  RoundManager& Round() { return *world.GetScene().FindFirst<RoundManager>(); }
  PlayerElimination& Seat(int i) { return *Round().participants[static_cast<std::size_t>(i)].Get(); }
  OrvelleDuelistVisual& Visual(int i) { return *Seat(i).Owner().FindChild("VisualRoot")->Find<OrvelleDuelistVisual>(); }
  engine::Entity& Part(int i, const char* path) { return *Visual(i).Wizard()->Owner().FindChild(path); }
  engine::Camera& Camera() { return *engine::Camera::MainOf(world.GetScene()); }
  void Frames(int n, double dt = 1.0 / 60.0) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(dt);
  }
  // Seat i stands at `at` facing `facing` (the camera, −z, unless told).
  void Stage(int i, const Vec3& at, const Vec3& facing = {0.0f, 0.0f, -1.0f}) {
    engine::World::Scope scope(world);
    Seat(i).RespawnAt(at, engine::LookRotation(facing));
  }
  void Follow(const Vec3& target) {
    engine::World::Scope scope(world);
    // These shots place the camera themselves: the match's follow camera stands aside.
    if (auto* follow = Camera().Owner().Find<ArenaCameraController>()) follow->SetEnabled(false);
    // and so does the knock-out card, which would cover the shrinking wizard.
    for (auto* spectator : world.GetScene().FindAll<EliminationSpectatorController>(true)) spectator->SetEnabled(false);
    engine::Transform& eye = Camera().GetTransform();
    eye.SetPositionAndRotation(target + Vec3(0.0f, 12.0f, -10.0f),
                               engine::LookRotation(target + Vec3(0.0f, 1.0f, 0.0f) - (target + Vec3(0.0f, 12.0f, -10.0f))));
  }
  // Picture pixel (origin bottom-left) where the camera sees a world point.
  engine::Vec2 Seen(const Vec3& world) {
    const Vec3 p = Camera().WorldToScreenPoint(world, {float(shot.width), float(shot.height)});
    return {p.x, p.y};
  }
  bool Save(const std::string& name, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path =
        std::string(ORVELLE_SCREENSHOT_DIR) + "/" + testsupport::ShotStem("wizard-" + name, shot) + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return testsupport::Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
};

const unsigned char* PixelAt(const Picture& picture, engine::Vec2 p) {
  const int x = std::clamp(int(std::lround(p.x)), 0, picture.width - 1);
  const int y = std::clamp(int(std::lround(p.y)), 0, picture.height - 1);
  return picture.At(x, y);
}

// Pixels in a square around `p` that pass `test`.
template <class Test>
int CountAround(const Picture& picture, engine::Vec2 p, int radius, Test test) {
  int count = 0;
  for (int y = int(p.y) - radius; y <= int(p.y) + radius; ++y) {
    for (int x = int(p.x) - radius; x <= int(p.x) + radius; ++x) {
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && test(ToHsv(picture.At(x, y)))) ++count;
    }
  }
  return count;
}

bool IsHat(const Hsv& c) { return c.v < 0.3f; }
bool IsRobe(const Hsv& c) { return c.v >= 0.25f && c.s < 0.58f && c.h > 200.0f && c.h < 260.0f; }
// Warm sand, or the pale stone of the fixed platform's authored art.
bool IsGround(const Hsv& c) {
  return (c.h > 15.0f && c.h < 45.0f && c.s > 0.2f && c.v > 0.3f) || (c.v > 0.45f && c.s < 0.3f);
}

constexpr Vec3 Spot{0.0f, 1.5f, -3.0f};

class WizardShotTest : public testing::TestWithParam<Shot> {};

TEST_P(WizardShotTest, IdleTheHatStandsAboveTheRobeAtPhoneReadableSize) {
  WizardShot s(GetParam());
  ASSERT_TRUE(s);
  s.Stage(0, Spot);
  s.Follow(Spot);
  s.Frames(60);
  Picture picture;
  ASSERT_TRUE(s.Save("idle", picture));
  const Vec3 feet = s.Visual(0).Wizard()->Owner().GetTransform().Position();
  const engine::Vec2 hatAt = s.Seen(s.Part(0, "Hat").GetTransform().Position() + Vec3(0.0f, 0.35f, 0.0f));
  const engine::Vec2 robeAt = s.Seen(feet + Vec3(0.0f, 0.5f, 0.0f));
  const engine::Vec2 tipAt = s.Seen(s.Part(0, "Hat").GetTransform().Position() + Vec3(0.0f, 0.9f, 0.0f));
  const engine::Vec2 feetAt = s.Seen(feet);
  EXPECT_GT(hatAt.y, robeAt.y + 10.0f) << "the hat is drawn above the robe";
  EXPECT_GT(CountAround(picture, hatAt, 2, IsHat), 20) << "hat pixels where the hat is: " << testsupport::Describe(PixelAt(picture, hatAt));
  EXPECT_GT(CountAround(picture, robeAt, 2, IsRobe), 12) << "robe pixels where the robe is: " << [&] {
    std::string all;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) all += testsupport::Describe(PixelAt(picture, robeAt + engine::Vec2(dx, dy)));
      all += "\n";
    }
    return all;
  }();
  EXPECT_TRUE(IsGround(ToHsv(PixelAt(picture, feetAt + engine::Vec2(0.0f, -0.6f * (tipAt.y - feetAt.y))))))
      << "ground below the wizard";
  const float tall = tipAt.y - feetAt.y;
  std::printf("wizard stands %.0f px tall at %dx%d\n", tall, s.shot.width, s.shot.height);
  EXPECT_GT(tall, 0.11f * float(s.shot.height));
  EXPECT_LT(tall, 0.25f * float(s.shot.height));
}

TEST_P(WizardShotTest, MidCastTheStaffThrustsForwardAndItsOrbGlowsInTheSeatsColour) {
  WizardShot s(GetParam());
  ASSERT_TRUE(s);
  s.Stage(0, Spot, {1.0f, 0.0f, 0.0f});  // in profile, casting to the right of the picture
  s.Follow(Spot);
  s.Frames(60);
  const Vec3 orbBefore = s.Visual(0).RightHandSpellAnchor()->GetTransform().Position();
  {
    engine::World::Scope scope(s.world);
    s.Visual(0).PlayForceOrbCast();
  }
  s.Frames(6);
  Picture picture;
  ASSERT_TRUE(s.Save("cast", picture));
  const Vec3 orb = s.Visual(0).RightHandSpellAnchor()->GetTransform().Position();
  EXPECT_GT(orb.x, orbBefore.x + 0.4f) << "toward where it faces";
  EXPECT_EQ(s.Visual(0).Animation()->State(), DuelistState::Cast);
  const float accentHue = 199.0f;  // seat 0's sky blue
  EXPECT_GT(CountAround(picture, s.Seen(orb), 3, [&](const Hsv& c) {
              return c.s > 0.4f && c.v > 0.6f && HueDistance(c.h, accentHue) < 25.0f;
            }), 8)
      << "the orb at " << testsupport::Describe(PixelAt(picture, s.Seen(orb)));
}

TEST_P(WizardShotTest, FlinchingTheWizardTiltsAwayFromTheHit) {
  WizardShot s(GetParam());
  ASSERT_TRUE(s);
  s.Stage(0, Spot);
  s.Follow(Spot);
  s.Frames(60);
  {
    engine::World::Scope scope(s.world);
    s.Visual(0).PlayHit({1.0f, 0.0f, 0.0f}, 8.0f);
  }
  s.Frames(3);
  Picture picture;
  ASSERT_TRUE(s.Save("flinch", picture));
  EXPECT_EQ(s.Visual(0).Animation()->State(), DuelistState::Hit);
  const engine::Quat tilt = s.Visual(0).Wizard()->Owner().GetTransform().LocalRotation();
  EXPECT_GT(engine::AngleBetween(tilt, engine::IdentityRotation()), 3.0f);
}

TEST_P(WizardShotTest, MidShrinkTheGroundShowsWhereTheHatWas) {
  WizardShot s(GetParam());
  ASSERT_TRUE(s);
  s.Stage(0, Spot);
  s.Follow(Spot);
  s.Frames(60);
  const engine::Vec2 tipBefore = s.Seen(s.Part(0, "Hat").GetTransform().Position() + Vec3(0.0f, 0.7f, 0.0f));
  {
    engine::World::Scope scope(s.world);
    s.Seat(0).ApplyAuthoritativeElimination();
  }
  s.Frames(9);  // 0.15 of 0.28 s
  {
    // The elimination burst would cover the spot: this shot is about the shrink.
    engine::World::Scope scope(s.world);
    if (auto* vfx = CombatVFXController::Instance()) vfx->ClearTransientEffects();
  }
  s.Frames(1);
  Picture picture;
  ASSERT_TRUE(s.Save("elimination", picture));
  const float scale = s.Visual(0).Wizard()->Owner().GetTransform().LocalScale().y;
  EXPECT_GT(scale, 0.3f);
  EXPECT_LT(scale, 0.65f);
  EXPECT_FALSE(s.Seat(0).Owner().FindChild("VisualRoot/ParticipantLabel")->ActiveSelf());
  // Where the hat's tip was, the platform (its stone or its glowing inlay) shows now, not the hat.
  EXPECT_FALSE(IsHat(ToHsv(PixelAt(picture, tipBefore)))) << testsupport::Describe(PixelAt(picture, tipBefore));
}

// The nameplates as the online identity presentation makes them: "Text" under each
// "ParticipantLabel", the local owner's larger and paler.
void AddNameplate(WizardShot& s, int seat, bool local, bool bot) {
  engine::World::Scope scope(s.world);
  NetworkParticipantPresentation::Apply(&s.Seat(seat).Owner(), seat, local, bot);
}

TEST_P(WizardShotTest, FourSeatsWearTheirNameplates) {
  WizardShot s(GetParam());
  ASSERT_TRUE(s);
  const char* names[] = {"YOU", "P2", "BOT 3", "BOT 4"};
  for (int seat = 0; seat < 4; ++seat) {
    s.Stage(seat, Spot + Vec3(-4.5f + 3.0f * float(seat), 0.0f, 0.0f));
    AddNameplate(s, seat, seat == 0, seat >= 2);
  }
  s.Follow(Spot + Vec3(0.0f, 0.0f, 1.0f));
  s.Frames(30);
  Picture picture;
  ASSERT_TRUE(s.Save("nameplates", picture));
  for (int seat = 0; seat < 4; ++seat) {
    engine::Entity& label = *s.Seat(seat).Owner().FindChild("VisualRoot/ParticipantLabel");
    EXPECT_LT(engine::AngleBetween(label.GetTransform().Rotation(), s.Camera().GetTransform().Rotation()), 0.01f);
    // Text pixels: pale, bright and of the seat's hue, just above the label's anchor.
    const engine::Color accent = NetworkParticipantPresentation::AccentColor(seat);
    const float hue = [&] {
      const unsigned char c[3] = {static_cast<unsigned char>(accent.r * 255), static_cast<unsigned char>(accent.g * 255),
                                  static_cast<unsigned char>(accent.b * 255)};
      return ToHsv(c).h;
    }();
    const engine::Vec2 at = s.Seen(label.GetTransform().Position());
    const int lit = CountAround(picture, at + engine::Vec2(0.0f, 8.0f), 10, [&](const Hsv& c) {
      return c.v > 0.75f && c.s > 0.15f && HueDistance(c.h, hue) < 30.0f;
    });
    EXPECT_GT(lit, 12) << names[seat];
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WizardShotTest, testing::Values(Shot{1280, 720}, Shot{1170, 540}), ShotName);

}  // namespace
}  // namespace game
