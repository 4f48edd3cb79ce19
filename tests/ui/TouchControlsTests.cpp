// The touch controls on their own: the stick's response curve, the aim button's gesture and
// smoothing (also under a camera looking straight down), and the aim line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/PointerHandler.h"
#include "game/input/SpellAimControl.h"
#include "game/input/VirtualJoystick.h"
#include "game/presentation/AimIndicator.h"

namespace game {
namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

TEST(VirtualJoystick, ResponseCurveDeadZoneAndClamping) {
  struct Case {
    Vec2 deflection;
    float deadZone;
    float magnitude;
  };
  const std::vector<Case> cases = {
      {{0.2f, 0.0f}, 0.2f, 0.0f},           // at the dead zone
      {{0.0f, 0.1f}, 0.2f, 0.0f},           // inside it
      {{0.6f, 0.0f}, 0.2f, 0.75f},          // 1 − 0.5²
      {{2.0f, 0.0f}, 0.2f, 1.0f},           // two radii: clamped to 1
      {{0.0f, 0.0f}, -0.5f, 0.0f},          // a negative dead zone at the centre: (0, 0), not NaN
      {{1e-7f, 0.0f}, -0.5f, 0.0f},         // almost no deflection
      {{0.5f, 0.0f}, -0.5f, 0.75f},         // a negative dead zone counts as 0: 1 − 0.5²
      {{0.9f, 0.0f}, 1.0f, 0.0f},           // dead zone 1: never moves
      {{1.0f, 0.0f}, 3.0f, 0.0f},           // above 1: clamped to 1
      {{0.6f, 0.0f}, NaN, 0.75f},           // a non-finite dead zone: the default
      {{NaN, 0.5f}, 0.2f, 0.0f},            // a non-finite deflection: no move
      {{Inf, 0.0f}, 0.2f, 0.0f},
  };
  for (const Case& c : cases) {
    const Vec2 v = VirtualJoystick::Response(c.deflection, c.deadZone);
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.deflection.x << " dz " << c.deadZone;
    EXPECT_NEAR(Length(v), c.magnitude, 1e-5f) << c.deflection.x << "," << c.deflection.y << " dz " << c.deadZone;
  }
  // The direction is kept.
  const Vec2 diagonal = VirtualJoystick::Response({0.6f, 0.6f}, 0.2f);
  EXPECT_NEAR(diagonal.x, diagonal.y, 1e-6f);
  EXPECT_GT(diagonal.x, 0.0f);
}

struct AimWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Camera* camera = nullptr;
  SpellAimControl* control = nullptr;
  std::vector<Vec3> updates;
  std::vector<Vec3> releases;
  int canceled = 0;
  int started = 0;
  int instant = 0;
  int pressed = 0;

  explicit AimWorld(const Vec3& cameraForward, const Vec3& cameraUp = engine::Up) {
    auto& eye = world.GetScene().CreateEntity("Camera");
    eye.GetTransform().SetPositionAndRotation({0.0f, 20.0f, -10.0f}, engine::LookRotation(cameraForward, cameraUp));
    camera = &eye.Add<engine::Camera>();
    control = &world.GetScene().CreateEntity("Button").Add<SpellAimControl>();
    control->Configure(camera, 2, SpellInputMode::DirectionalDrag);
    control->AimUpdated.Subscribe([this](int slot, Vec3 d) {
      EXPECT_EQ(slot, 2);
      updates.push_back(d);
    });
    control->AimReleased.Subscribe([this](int, Vec3 d) { releases.push_back(d); });
    control->AimCanceled.Subscribe([this](int) { ++canceled; });
    control->AimStarted.Subscribe([this](int) { ++started; });
    control->InstantCastRequested.Subscribe([this](int) { ++instant; });
    control->PointerPressed.Subscribe([this](int) { ++pressed; });
    app.Frame(1.0 / 60.0);
  }
  static engine::PointerEvent At(int id, Vec2 p) {
    engine::PointerEvent e;
    e.pointerId = id;
    e.position = p;
    return e;
  }
  void Down(int id, Vec2 p) { control->OnPointerPressed(At(id, p)); }
  void Drag(int id, Vec2 p) { control->OnPointerDragged(At(id, p)); }
  void Up(int id, Vec2 p) { control->OnPointerReleased(At(id, p)); }
};

float YawDegrees(const Vec3& v) { return std::atan2(v.x, v.z) * engine::Rad2Deg; }

TEST(SpellAimControl, UpwardDragAimsAlongTheCamerasGroundForward) {
  const Vec3 forward = glm::normalize(Vec3(0.3f, -1.0f, 1.0f));
  AimWorld aim(forward);
  aim.Down(5, {500, 300});
  EXPECT_EQ(aim.started, 1);
  aim.Drag(5, {500, 380});
  ASSERT_EQ(aim.updates.size(), 1u);
  const Vec3 flat = glm::normalize(Vec3(forward.x, 0.0f, forward.z));
  EXPECT_GT(glm::dot(aim.updates[0], flat), 0.9999f);
  aim.Up(5, {500, 380});
  ASSERT_EQ(aim.releases.size(), 1u);
  EXPECT_EQ(aim.canceled, 0);
}

TEST(SpellAimControl, ACameraLookingStraightDownStillAimsUpwardDragsAlongItsUp) {
  // Straight down, the camera's forward has no ground part; its up (+z here) is the screen's up.
  AimWorld aim({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  aim.Down(1, {400, 200});
  aim.Drag(1, {400, 290});
  ASSERT_EQ(aim.updates.size(), 1u);
  EXPECT_NEAR(aim.updates[0].z, 1.0f, 1e-4f);
  aim.Drag(1, {490, 200});  // right on screen
  aim.Up(1, {490, 200});
  ASSERT_EQ(aim.releases.size(), 1u);
  EXPECT_GT(aim.releases[0].x, 0.0f) << "turning toward the camera's right";
}

TEST(SpellAimControl, SmoothingIgnoresTinyChangesAndTurnsPartWayOnLargeOnes) {
  AimWorld aim({0.0f, -1.0f, 1.0f});
  aim.Down(1, {0, 0});
  aim.Drag(1, {0, 100});  // first valid sample: straight forward (+z)
  ASSERT_EQ(aim.updates.size(), 1u);
  EXPECT_NEAR(YawDegrees(aim.updates[0]), 0.0f, 1e-3f);
  // 0.3 degrees: unchanged.
  const float small = 0.3f * engine::Deg2Rad;
  aim.app.Frame(1.0 / 60.0);
  aim.Drag(1, {100.0f * std::sin(small), 100.0f * std::cos(small)});
  ASSERT_EQ(aim.updates.size(), 2u);
  EXPECT_NEAR(YawDegrees(aim.updates[1]), 0.0f, 1e-4f);
  // 90 degrees after 1/60 s: about 90·(1 − e^(−0.4)) ≈ 29.7 degrees.
  aim.app.Frame(1.0 / 60.0);
  aim.Drag(1, {100, 0});
  ASSERT_EQ(aim.updates.size(), 3u);
  EXPECT_NEAR(YawDegrees(aim.updates[2]), 90.0f * (1.0f - std::exp(-0.4f)), 0.3f);
}

TEST(SpellAimControl, TapsShortDragsAndBadPointersCastNothing) {
  AimWorld aim({0.0f, -1.0f, 1.0f});
  aim.Down(1, {100, 100});
  aim.Drag(1, {100, 159});  // 59 px: below the minimum drag
  aim.Up(1, {100, 159});
  EXPECT_TRUE(aim.updates.empty());
  EXPECT_TRUE(aim.releases.empty());
  EXPECT_EQ(aim.canceled, 1);

  // Drags and ups of fingers that never pressed it, non-finite positions, a second finger.
  aim.Drag(9, {0, 500});
  aim.Up(9, {0, 500});
  aim.Down(2, {NaN, 100});
  EXPECT_FALSE(aim.control->GestureActive());
  aim.Down(3, {100, 100});
  aim.Down(4, {300, 300});  // ignored while 3 aims
  aim.Drag(3, {Inf, 100});
  aim.Drag(3, {NaN, NaN});
  EXPECT_TRUE(aim.updates.empty());
  EXPECT_EQ(aim.control->ActivePointerId(), 3);
  aim.Up(4, {300, 300});
  EXPECT_TRUE(aim.control->GestureActive());
  aim.Up(3, {100, 100});
  EXPECT_EQ(aim.canceled, 2);
  EXPECT_TRUE(aim.releases.empty());

  // Instant: press, cast request, no gesture.
  aim.control->SetInputProfile(SpellInputMode::Instant);
  aim.Down(1, {10, 10});
  EXPECT_EQ(aim.instant, 1);
  EXPECT_FALSE(aim.control->GestureActive());
  // Interaction off: presses are ignored; switching it off mid-gesture cancels.
  aim.control->SetInputProfile(SpellInputMode::DirectionalDrag);
  aim.Down(1, {10, 10});
  aim.control->SetInteractionEnabled(false);
  EXPECT_EQ(aim.canceled, 3);
  const int presses = aim.pressed;
  aim.Down(2, {10, 10});
  EXPECT_EQ(aim.pressed, presses);
}

TEST(SpellAimControl, PauseFocusLossAndAProfileChangeCancelAGesture) {
  AimWorld aim({0.0f, -1.0f, 1.0f});
  aim.Down(1, {0, 0});
  aim.control->OnAppPause(true);
  EXPECT_EQ(aim.canceled, 1);
  aim.Down(1, {0, 0});
  aim.control->OnAppFocus(false);
  EXPECT_EQ(aim.canceled, 2);
  aim.Down(1, {0, 0});
  aim.control->SetInputProfile(SpellInputMode::DirectionalDrag);  // unchanged: nothing
  EXPECT_EQ(aim.canceled, 2);
  aim.control->SetInputProfile(SpellInputMode::Instant);
  EXPECT_EQ(aim.canceled, 3);
  EXPECT_FALSE(aim.control->GestureActive());
}

struct LineWorld {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity& wizard = world.GetScene().CreateEntity("Wizard");
  engine::Entity& line = world.GetScene().CreateEntity("AimIndicator");
  engine::Entity& marker = world.GetScene().CreateEntity("Marker");
  engine::LineRenderer& renderer = line.Add<engine::LineRenderer>();
  AimIndicator& indicator = line.Add<AimIndicator>();

  LineWorld() {
    wizard.GetTransform().SetPosition({1.0f, 0.5f, 1.0f});
    indicator.Configure(&wizard, &renderer, &marker);
  }
  float DrawnLength() const {
    const Vec3 d = renderer.GetPosition(1) - renderer.GetPosition(0);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }
};

TEST(AimIndicator, DrawsAlongTheAimOrToADestination) {
  LineWorld w;
  EXPECT_FALSE(w.indicator.IsVisible());
  EXPECT_FALSE(w.renderer.Enabled());
  w.indicator.ShowDirection({1.0f, 5.0f, 0.0f}, 3.0f);
  EXPECT_TRUE(w.renderer.Enabled());
  EXPECT_FALSE(w.marker.ActiveSelf());
  EXPECT_NEAR(w.DrawnLength(), 3.0f, 1e-5f);
  EXPECT_NEAR(w.renderer.GetPosition(0).y, 1.1f, 1e-5f);
  EXPECT_NEAR(w.renderer.GetPosition(1).x, 4.0f, 1e-5f) << "only the ground part of the direction";

  w.indicator.ShowDirection({0.0f, 0.0f, 0.0f}, 0.05f);  // zero: keeps +x; 0.05 drawn as 0.1
  EXPECT_NEAR(w.DrawnLength(), 0.1f, 1e-5f);
  EXPECT_NEAR(w.renderer.GetPosition(1).x - w.renderer.GetPosition(0).x, 0.1f, 1e-5f);

  // 4 units away and 2 lower: a 4-unit line at the wizard's height + 0.6, the marker 0.06 above.
  w.indicator.ShowDestination({0.0f, 0.0f, 1.0f}, {1.0f, -1.5f, 5.0f});
  EXPECT_NEAR(w.DrawnLength(), 4.0f, 1e-5f);
  EXPECT_NEAR(w.renderer.GetPosition(1).y, 1.1f, 1e-5f);
  EXPECT_TRUE(w.marker.ActiveSelf());
  EXPECT_NEAR(w.marker.GetTransform().Position().y, -1.44f, 1e-5f);

  w.indicator.ShowDestination({0.0f, 0.0f, 1.0f}, {NaN, 0.0f, 0.0f});  // a bad destination draws no marker
  EXPECT_FALSE(w.marker.ActiveSelf());
  w.indicator.Hide();
  EXPECT_FALSE(w.renderer.Enabled());
  EXPECT_FALSE(w.indicator.IsVisible());
}

}  // namespace
}  // namespace game
