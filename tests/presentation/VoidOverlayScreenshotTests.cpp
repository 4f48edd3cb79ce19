// The wizard in the Void of every arena of the catalog (each arena has its own theme), one under
// a meteor warning and one in a gravity well, in the real arena scene rendered offscreen at a
// desktop window and a phone in landscape. Saved for review as
// <build>/screenshots/overlay-void-<theme>-<W>x<H>.png, overlay-meteor-warning-<W>x<H>.png and
// overlay-gravity-well-<W>x<H>.png. Each is compared with the same moment without the overlay:
// around the wizard pixels change toward the overlay's colour and take its hue, and the dark hat
// is still drawn above the slate robe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/PresentationProfile.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/ParticipantSpellState.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"

namespace game {
namespace {

using testsupport::Hsv;
using testsupport::HueDistance;
using testsupport::ToHsv;

using engine::Color;
using engine::Vec3;
using testsupport::Picture;

using testsupport::Shot;
using testsupport::ShotName;
using testsupport::SizeName;

// Seat `seat`'s wizard in the arena with id `arenaId`, in Survival with every wizard standing
// still: the bots are switched off and so are the authority and the round once play starts, so
// nothing but the test changes a wizard's state. The follow camera watches that wizard.
struct VoidShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  Shot shot;
  int seat;
  std::vector<engine::Entity*> seats;

  VoidShot(const Shot& s, std::int32_t arenaId, int watched) : shot(s), seat(watched) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    MatchModeSelection::Select(GameMode::OrvelleSurvival);
    ArenaSelection::Select(arenaId);
    PrototypeArenaScene::Register(world.Scenes(), {});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    for (auto* bot : world.GetScene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
    Frames(240);  // through the intro
    RoundManager* round = world.GetScene().FindFirst<RoundManager>();
    for (const auto& p : round->participants) seats.push_back(&p->Owner());
    world.GetScene().FindFirst<LocalGameplayAuthority>()->SetEnabled(false);
    round->SetEnabled(false);
    engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
    if (auto* follow = camera ? camera->Owner().Find<ArenaCameraController>() : nullptr) {
      follow->SetTarget(Watched().FindChild("VisualRoot"));
    }
  }
  ~VoidShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr && seats.size() == 4; }
  engine::Entity& Watched() { return *seats.at(static_cast<std::size_t>(seat)); }
  std::int32_t ArenaId() {
    engine::World::Scope scope(world);
    const auto* arena = world.GetScene().FindFirst<OrvelleCollapseController>();
    return arena && arena->Definition() ? arena->Definition()->ArenaId() : 0;
  }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 60.0);
  }
  // The watched wizard stands over the Void just off its corner of the ground, held there.
  void HoldOverTheVoid() {
    engine::World::Scope scope(world);
    const float safeExtent = world.GetScene().FindFirst<OrvelleCollapseController>()->SafeExtent();
    auto* body = Watched().Find<engine::Rigidbody>();
    body->isKinematic = true;
    body->SetLinearVelocity(Vec3(0.0f));
    const Vec3 p = Watched().GetTransform().Position();
    const float edge = safeExtent + 1.2f;
    const Vec3 out{p.x < 0.0f ? -edge : edge, p.y, p.z < 0.0f ? -edge : edge};
    body->MoveTo(out);
    Watched().GetTransform().SetPosition(out);
  }
  bool Save(const std::string& name, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + name + "-" + SizeName(shot) + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return testsupport::Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
  // Picture pixel (origin bottom-left) where the camera sees a world point.
  engine::Vec2 Seen(const Vec3& point) {
    engine::World::Scope scope(world);
    const engine::Camera* camera = engine::Camera::MainOf(world.GetScene());
    const Vec3 p = camera->WorldToScreenPoint(point, {float(shot.width), float(shot.height)});
    return {p.x, p.y};
  }
  Vec3 Feet() {
    engine::World::Scope scope(world);
    return Watched().GetTransform().Position() - engine::Up * 0.4f;
  }
  engine::Entity* Hat() {
    engine::World::Scope scope(world);
    auto* visual = Watched().FindChild("VisualRoot")->Find<OrvelleDuelistVisual>();
    return visual && visual->Wizard() ? visual->Wizard()->Owner().FindChild("Hat") : nullptr;
  }
  Vec3 WizardRoot() {
    engine::World::Scope scope(world);
    auto* visual = Watched().FindChild("VisualRoot")->Find<OrvelleDuelistVisual>();
    return visual->Wizard()->Owner().GetTransform().Position();
  }
};

struct Change {
  int pixels = 0;    // changed at all
  int ofColour = 0;  // changed toward the overlay's colour (a blend of it over what was there)
  int ofHue = 0;     // of those, now of the overlay's hue
};

// A line drawn over a pixel with alpha a gives after = before + a·(colour − before): the change
// points from the old pixel toward the overlay's colour whatever it was drawn over, and where the
// line is strong the pixel takes the colour's hue.
Change Compare(const Picture& before, const Picture& after, engine::Vec2 at, int half, const Color& color) {
  Change change;
  const Vec3 target{color.r, color.g, color.b};
  const float hue = ToHsv(color.r, color.g, color.b).h;
  for (int y = std::max(0, int(at.y) - half); y < std::min(before.height, int(at.y) + half); ++y) {
    for (int x = std::max(0, int(at.x) - half); x < std::min(before.width, int(at.x) + half); ++x) {
      const unsigned char* a = before.At(x, y);
      const unsigned char* b = after.At(x, y);
      const Vec3 old{a[0] / 255.0f, a[1] / 255.0f, a[2] / 255.0f};
      const Vec3 moved = Vec3(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f) - old;
      if (std::fabs(moved.x) + std::fabs(moved.y) + std::fabs(moved.z) < 24.0f / 255.0f) continue;
      ++change.pixels;
      const Vec3 wanted = target - old;
      if (glm::length(wanted) > 0.05f && glm::dot(glm::normalize(moved), glm::normalize(wanted)) > 0.9f) {
        ++change.ofColour;
        const Hsv now = ToHsv(b);
        if (now.s > 0.12f && HueDistance(now.h, hue) < 30.0f) ++change.ofHue;
      }
    }
  }
  return change;
}

bool IsHat(const Hsv& c) { return c.v < 0.3f; }
bool IsRobe(const Hsv& c) { return c.v >= 0.25f && c.s < 0.58f && c.h > 200.0f && c.h < 260.0f; }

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

// The hat is seen above the robe: where the hat is the picture is dark like it, and below it
// the slate robe shows.
void ExpectHatAboveRobe(VoidShot& s, const Picture& picture) {
  engine::Entity* hat = s.Hat();
  ASSERT_NE(hat, nullptr) << "the wizard has a \"Hat\"";
  Vec3 hatPosition;
  {
    engine::World::Scope scope(s.world);
    hatPosition = hat->GetTransform().Position();
  }
  const engine::Vec2 hatAt = s.Seen(hatPosition + Vec3(0.0f, 0.35f, 0.0f));
  const engine::Vec2 robeAt = s.Seen(s.WizardRoot() + Vec3(0.0f, 0.5f, 0.0f));
  EXPECT_GT(hatAt.y, robeAt.y + 10.0f) << "the hat is drawn above the robe";
  const int robe = CountAround(picture, robeAt, 2, IsRobe);
  std::printf("robe pixels %d at (%.0f, %.0f)\n", robe, robeAt.x, robeAt.y);
  EXPECT_GT(robe, 8) << "robe pixels where the robe is: "
                     << testsupport::Describe(picture.At(std::clamp(int(robeAt.x), 0, picture.width - 1),
                                                         std::clamp(int(robeAt.y), 0, picture.height - 1)));
  EXPECT_GT(CountAround(picture, hatAt, 2, IsHat), 12)
      << "hat pixels where the hat is: "
      << testsupport::Describe(picture.At(std::clamp(int(hatAt.x), 0, picture.width - 1),
                                          std::clamp(int(hatAt.y), 0, picture.height - 1)));
}

struct OverlayCase {
  std::string name;
  Color color;
  std::function<void(engine::Entity&)> apply;
  // How far from the wizard the overlay reaches on the ground (0: it hugs the body).
  float reach = 0.0f;
  int least = 20;
};

// Where the wizard's feet are: ground spells are placed there.
Vec3 FeetOf(engine::Entity& seat) {
  auto* visual = seat.FindChild("VisualRoot")->Find<OrvelleDuelistVisual>();
  return visual && visual->Wizard() ? visual->Wizard()->Owner().GetTransform().Position()
                                    : seat.GetTransform().Position() - engine::Up;
}

// Saves the plain picture, applies the case, saves it again and checks the change around the
// watched wizard.
void CheckCase(VoidShot& s, const OverlayCase& c) {
  SCOPED_TRACE(c.name);
  s.Frames(90);  // the follow camera settles on the wizard
  int half = std::max(20, s.shot.height / 22);
  if (c.reach > 0.0f) {
    const engine::Vec2 centre = s.Seen(s.WizardRoot());
    const engine::Vec2 rim = s.Seen(s.WizardRoot() + Vec3(c.reach, 0.0f, 0.0f));
    half = int(std::fabs(rim.x - centre.x) * 1.15f) + 6;
  }
  Picture before, after;
  ASSERT_TRUE(s.Save("overlay-plain-" + c.name, before));
  {
    engine::World::Scope scope(s.world);
    c.apply(s.Watched());
  }
  s.Frames(2);
  ASSERT_TRUE(s.Save("overlay-" + c.name, after));
  const Change change = Compare(before, after, s.Seen(c.reach > 0.0f ? s.WizardRoot() : s.Feet()), half, c.color);
  std::printf("%s %s: %d changed, %d toward its colour, %d of its hue\n", c.name.c_str(), SizeName(s.shot).c_str(),
              change.pixels, change.ofColour, change.ofHue);
  EXPECT_GE(change.ofColour, c.least) << "pixels turned toward the overlay's colour (" << change.pixels << " changed)";
  EXPECT_GE(change.ofHue, c.least / 2) << "pixels of the overlay's hue around the wizard";
  ExpectHatAboveRobe(s, after);
}

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

class VoidOverlayScreenshot : public testing::TestWithParam<Shot> {};

TEST_P(VoidOverlayScreenshot, EachArenasVoidShowsInItsThemeAroundTheWizard) {
  std::vector<std::pair<std::int32_t, VoidTheme>> arenas;
  {
    engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
    engine::World::Scope scope(world);
    const auto catalog = ArenaCatalog::Load();
    for (int i = 0; i < catalog->Count(); ++i) arenas.emplace_back(catalog->At(i)->ArenaId(), catalog->At(i)->Theme());
  }
  ASSERT_GE(arenas.size(), 4u) << "the catalog's arenas";
  std::vector<VoidTheme> seen;
  for (const auto& [id, theme] : arenas) {
    SCOPED_TRACE("arena " + std::to_string(id));
    VoidShot s(GetParam(), id, 3);
    ASSERT_TRUE(s);
    ASSERT_EQ(s.ArenaId(), id) << "the selected arena is the one played";
    s.HoldOverTheVoid();
    CheckCase(s, {"void-" + Lower(ToString(theme)), PresentationProfile::VoidColor(theme), [](engine::Entity& seat) {
                    seat.Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 60.0f, true);
                  }});
    engine::World::Scope scope(s.world);
    const auto* overlays = s.Watched().FindChild("VisualRoot")->Find<ParticipantStatePresentation>();
    EXPECT_TRUE(overlays->ExposureVisible());
    EXPECT_EQ(overlays->Theme(), theme);
    seen.push_back(theme);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "each arena has a theme of its own";
}

TEST_P(VoidOverlayScreenshot, MeteorWarningAndGravityWellRingTheWizard) {
  VoidShot s(GetParam(), 101, 0);
  ASSERT_TRUE(s);
  const std::vector<OverlayCase> cases = {
      {"meteor-warning", PresentationProfile::SpellColor(SpellId::Meteor),
       [](engine::Entity& seat) {
         seat.Find<ParticipantSpellState>()->SetMeteor(FeetOf(seat), 2.2f, ParticipantSpellState::Clock() + 30.0);
       },
       2.2f},
      {"gravity-well", PresentationProfile::SpellColor(SpellId::GravityWell),
       [](engine::Entity& seat) {
         seat.Find<ParticipantSpellState>()->SetGravity(FeetOf(seat), 2.6f, ParticipantSpellState::Clock() + 30.0);
       },
       2.6f},
  };
  for (const OverlayCase& c : cases) {
    CheckCase(s, c);
    engine::World::Scope scope(s.world);
    s.Watched().Find<ParticipantSpellState>()->Clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, VoidOverlayScreenshot, testing::Values(Shot{1280, 720}, Shot{1170, 540}), ShotName);

}  // namespace
}  // namespace game
