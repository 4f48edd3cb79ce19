// Keyboard and mouse → the participant's commands: moves from W A S D, casts from 1–4 and the
// left button in their fixed order, and the aim from the mouse on the floor plane.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "InputTestSupport.h"
#include "game/input/ILocalPresentationPose.h"
#include "engine/input/UiPointerQuery.h"

namespace {

using engine::Key;
using engine::MouseButton;
using engine::Vec2;
using engine::Vec3;
using input_test::KeyboardMouseRig;

// The tolerance is absolute and applies to each component separately, not to the length of the
// difference.
void ExpectVec(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(PlayerInputActions, SevenActionsWithTheirNamesKindsAndBindings) {
  KeyboardMouseRig rig;
  const auto& c = *rig.controller;
  struct Expected {
    const game::InputAction* action;
    const char* name;
    game::InputActionType type;
    const char* controlType;
    const char* path;
  };
  const Expected table[] = {
      {c.moveAction.get(), "Move", game::InputActionType::Value, "Vector2", "2DVector"},
      {c.pointAction.get(), "Point", game::InputActionType::PassThrough, "Vector2", "<Mouse>/position"},
      {c.forceOrbMouseAction.get(), "Force Orb Mouse", game::InputActionType::Button, "Button", "<Mouse>/leftButton"},
      {c.forceOrbKeyboardAction.get(), "Force Orb Keyboard", game::InputActionType::Button, "Button", "<Keyboard>/1"},
      {c.repulseWaveAction.get(), "Repulse Wave", game::InputActionType::Button, "Button", "<Keyboard>/2"},
      {c.blinkStepAction.get(), "Blink Step", game::InputActionType::Button, "Button", "<Keyboard>/3"},
      {c.thirdCustomAction.get(), "Custom Slot 3", game::InputActionType::Button, "", "<Keyboard>/4"},
  };
  for (const Expected& e : table) {
    // Fatal on purpose: the lines below dereference the action.
    ASSERT_NE(e.action, nullptr) << e.name;
    EXPECT_EQ(e.action->Name(), e.name);
    EXPECT_EQ(e.action->Type(), e.type) << e.name;
    EXPECT_EQ(e.action->ExpectedControlType(), e.controlType) << e.name;
    EXPECT_EQ(e.action->Binding().Path(), e.path) << e.name;
    EXPECT_TRUE(e.action->Enabled()) << e.name << " is enabled with its component";
  }
  // The move binding is a composite, so its own path names no key; the four keys have to be read
  // from its named parts.
  const auto& move = c.moveAction->Binding();
  EXPECT_EQ(move.PartPath("Up"), "<Keyboard>/w");
  EXPECT_EQ(move.PartPath("Down"), "<Keyboard>/s");
  EXPECT_EQ(move.PartPath("Left"), "<Keyboard>/a");
  EXPECT_EQ(move.PartPath("Right"), "<Keyboard>/d");
}

// Each key adds its unit to an axis, so opposite keys cancel: A, D and W give x = -1 + 1 = 0 and y
// = 1. Diagonals are passed on as (1, 1), not scaled to length 1.
TEST(PlayerInputMove, HeldKeysGiveTheMoveInputEveryFrame) {
  struct Case {
    std::vector<Key> held;
    Vec2 expected;
  };
  const Case cases[] = {
      {{}, {0, 0}},
      {{Key::W}, {0, 1}},
      {{Key::S}, {0, -1}},
      {{Key::A}, {-1, 0}},
      {{Key::D}, {1, 0}},
      {{Key::W, Key::D}, {1, 1}},  // the authority shortens it, not the input
      {{Key::S, Key::A}, {-1, -1}},
      {{Key::W, Key::S}, {0, 0}},
      {{Key::A, Key::D, Key::W}, {0, 1}},
      {{Key::UpArrow, Key::E}, {0, 0}},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case keeps held keys and sequence numbers from leaking into the next
    // one.
    KeyboardMouseRig rig;
    for (Key k : c.held) rig.input.Press(k);
    rig.Frame();
    // The second frame has no new key press, so its move shows that a held key is read as a state
    // and not as a one-time event.
    rig.Frame();
    ASSERT_EQ(rig.authority->moves.size(), 2u) << "one move per frame";
    const game::MoveCommand& move = rig.LastMove();
    EXPECT_EQ(move.Movement, c.expected);
    EXPECT_TRUE(move.IsAiming);
    EXPECT_EQ(move.ParticipantId.Value, 2);
    EXPECT_EQ(move.SequenceNumber, 2u) << "numbered by the command source";
    ExpectVec(move.AimDirection, rig.controller->CurrentAimDirection());
  }
}

TEST(PlayerInputMove, ReleasingAKeyStopsThatAxisTheNextFrame) {
  KeyboardMouseRig rig;
  rig.input.Press(Key::D);
  rig.Frame();
  EXPECT_EQ(rig.LastMove().Movement, Vec2(1, 0));
  rig.input.Release(Key::D);
  rig.Frame();
  EXPECT_EQ(rig.LastMove().Movement, Vec2(0, 0));
}

// The order of the casts comes from the controller, not from the order of the presses, and slot 3
// goes out before slot 2. Keys 3, 2, 1, 4 pressed in one frame therefore give slots 0, 1, 3, 2.
TEST(PlayerInputCasts, PressesBecomeCastsOfTheirSlotsInTheFixedOrder) {
  struct Case {
    std::vector<Key> keys;
    bool click;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {{Key::Digit1}, false, {0}},
      {{}, true, {0}},
      {{Key::Digit1}, true, {0}},  // one cast for slot 0, however it was asked for
      {{Key::Digit2}, false, {1}},
      {{Key::Digit3}, false, {2}},
      {{Key::Digit4}, false, {3}},
      {{Key::Digit4, Key::Digit2}, false, {1, 3}},
      {{Key::Digit3, Key::Digit4}, false, {3, 2}},
      {{Key::Digit3, Key::Digit2, Key::Digit1, Key::Digit4}, false, {0, 1, 3, 2}},
      {{Key::Digit5, Key::Q}, false, {}},
  };
  for (const Case& c : cases) {
    KeyboardMouseRig rig;
    // A frame without presses sends a move but no cast. The first cast below is still numbered 1,
    // which shows that casts are counted apart from moves.
    rig.Frame();
    for (Key k : c.keys) rig.input.Tap(k);
    if (c.click) rig.input.Click(MouseButton::Left);
    rig.Frame();
    EXPECT_EQ(rig.authority->CastSlots(), c.slots);
    for (std::size_t i = 0; i < rig.authority->casts.size(); ++i) {
      const game::CastSpellCommand& cast = rig.authority->casts[i];
      EXPECT_EQ(cast.SequenceNumber, i + 1) << "the command source numbers the casts";
      EXPECT_EQ(cast.ParticipantId.Value, 2);
      ExpectVec(cast.AimDirection, rig.controller->CurrentAimDirection());
    }
  }
}

TEST(PlayerInputCasts, AHeldKeyCastsOnceAndAgainOnlyAfterANewPress) {
  KeyboardMouseRig rig;
  rig.input.Press(Key::Digit2);
  rig.Frame();
  rig.Frame();
  rig.Frame();
  EXPECT_EQ(rig.authority->CastSlots(), (std::vector<int>{1}));
  rig.input.Release(Key::Digit2);
  // This frame runs with the key up, so the press that follows counts as a new one.
  rig.Frame();
  rig.input.Press(Key::Digit2);
  rig.Frame();
  EXPECT_EQ(rig.authority->CastSlots(), (std::vector<int>{1, 1}));
}

TEST(PlayerInputCasts, AClickOnTheInterfaceCastsNothingButKeyOneStillCasts) {
  KeyboardMouseRig rig;
  // The source answers whether the pointer is over the interface; this one says yes wherever the
  // pointer is.
  engine::UiPointerQuery::Current().SetSource([] { return true; });
  rig.Frame();
  rig.input.Click(MouseButton::Left);
  rig.Frame();
  EXPECT_TRUE(rig.authority->casts.empty());
  // Key 1 and the left button both ask for slot 0, but only the button depends on where the
  // pointer is.
  rig.input.Tap(Key::Digit1);
  rig.Frame();
  EXPECT_EQ(rig.authority->CastSlots(), (std::vector<int>{0}));

  engine::UiPointerQuery::Current().SetSource({});  // no event system: never over the interface
  rig.input.Click(MouseButton::Left);
  rig.Frame();
  EXPECT_EQ(rig.authority->CastSlots(), (std::vector<int>{0, 0}));
}

// The pointer moves and the key is tapped before the same frame, so the controller has to update
// its aim before it sends the cast. In the reverse order the cast would carry the aim of the frame
// before.
TEST(PlayerInputCasts, TheCastCarriesTheAimOfThisFrame) {
  KeyboardMouseRig rig;
  rig.Frame();
  rig.PointAt({-6.0f, 0.0f, 0.0f});
  rig.input.Tap(Key::Digit1);
  rig.Frame();
  ASSERT_EQ(rig.authority->casts.size(), 1u);
  ExpectVec(rig.authority->casts[0].AimDirection, {-1, 0, 0}, 1e-3f);
}

TEST(PlayerInputAim, TheMouseAimsAlongTheFloorFromTheWizardToThePointer) {
  struct Case {
    Vec3 player;
    Vec3 pointer;  // a point on the floor plane (height 0)
  };
  const Case cases[] = {
      {{0, 1.5f, 0}, {5, 0, 0}},
      {{0, 1.5f, 0}, {0, 0, -6}},
      {{0, 1.5f, 0}, {-3, 0, 4}},
      {{4, 1.5f, -4}, {-8, 0, 9}},
      {{-7, 1.5f, 6}, {-7, 0, -2}},
  };
  for (const Case& c : cases) {
    KeyboardMouseRig rig(c.player);
    rig.PointAt(c.pointer);
    rig.Frame();
    // The height difference of 1.5 between wizard and floor is left out. For the player at (4, -4)
    // and the pointer at (-8, 9) the offset is (-12, 13), length 17.69, so the aim is about
    // (-0.678, 0, 0.735).
    const Vec3 expected = glm::normalize(Vec3(c.pointer.x - c.player.x, 0, c.pointer.z - c.player.z));
    // The wider tolerance leaves room for rounding on the way from world point to pixel and back
    // to a ray.
    ExpectVec(rig.controller->CurrentAimDirection(), expected, 2e-3f);
    ExpectVec(rig.LastMove().AimDirection, expected, 2e-3f);
  }
}

TEST(PlayerInputAim, TheFloorPlaneHeightIsTheOneConfigured) {
  KeyboardMouseRig rig({0, 1.5f, 0});
  rig.controller->aimPlaneHeight = 0.5f;
  // A point on the raised floor, straight to the wizard's right.
  rig.PointAt({4.0f, 0.5f, 0.0f});
  // The height matters here: carried on to a floor at 0, the same ray would land near (4.07, 0,
  // 0.35), and the aim would gain a z of about 0.08, far beyond the tolerance.
  rig.Frame();
  ExpectVec(rig.controller->CurrentAimDirection(), {1, 0, 0}, 1e-3f);
}

TEST(PlayerInputAim, KeepsThePreviousAimWhenThePointerGivesNoDirection) {
  KeyboardMouseRig rig({2, 1.5f, 3});
  rig.PointAt({8, 0, 3});
  rig.Frame();
  const Vec3 before = rig.controller->CurrentAimDirection();
  ExpectVec(before, {1, 0, 0}, 1e-3f);

  // Right over the wizard: the floor point lies within 0.01 of it.
  rig.PointAt({2.004f, 0.0f, 3.003f});
  // The pointer is offset by (0.004, 0.003), a flat distance of 0.005, which is under the limit
  // for giving a direction.
  rig.Frame();
  ExpectVec(rig.controller->CurrentAimDirection(), before);

  // Screen points far outside any sensible range, and back.
  rig.input.MoveMouseTo({1e30f, -1e30f});
  rig.Frame();
  // For such a pixel the aim may stay or change, so the checks below ask only that it is still a
  // finite, flat unit vector.
  const Vec3 after = rig.controller->CurrentAimDirection();
  EXPECT_TRUE(engine::IsFinite(after));
  EXPECT_NEAR(glm::length(after), 1.0f, 1e-4f);
  EXPECT_EQ(after.y, 0.0f);
}

TEST(PlayerInputAim, ARayThatNeverMeetsTheFloorInFrontKeepsTheAim) {
  KeyboardMouseRig rig({0, 1.5f, 0});
  rig.PointAt({0, 0, 7});
  rig.Frame();
  ExpectVec(rig.controller->CurrentAimDirection(), {0, 0, 1}, 1e-3f);
  const Vec3 before = rig.controller->CurrentAimDirection();

  // Level camera, pointer on the horizon: the ray runs parallel to the floor.
  rig.camera->GetTransform().SetPositionAndRotation({0, 5, -20}, engine::LookRotation({0, 0, 1}));
  // A level camera has the horizon at half the view height, so row 360 relies on a view 720 pixels
  // high. Another height would tilt the ray, and it could then meet the floor.
  rig.input.MoveMouseTo({640.0f, 360.0f});
  rig.Frame();
  ExpectVec(rig.controller->CurrentAimDirection(), before);

  // Camera looking up: the floor lies behind it.
  rig.camera->GetTransform().SetPositionAndRotation({0, 5, -20}, engine::LookRotation({1, 1, 0}));
  // The pointer stays on the same pixel and only the camera has turned. The ray now climbs from
  // height 5, so it would cross the floor plane only at a negative distance.
  rig.Frame();
  ExpectVec(rig.controller->CurrentAimDirection(), before);
}

TEST(PlayerInputAim, WithoutACameraTheAimStaysAndCommandsStillFlow) {
  KeyboardMouseRig rig({0, 1.5f, 0}, /*withCamera=*/false, /*aimCamera=*/false);
  rig.input.MoveMouseTo({100.0f, 100.0f});
  rig.input.Press(Key::A);
  rig.Frame();
  // This is the aim a controller starts with; with no camera to make a ray, nothing replaces it,
  // while the move is still sent.
  ExpectVec(rig.controller->CurrentAimDirection(), {0, 0, 1});
  EXPECT_EQ(rig.LastMove().Movement, Vec2(-1, 0));
}

TEST(PlayerInputAim, AnUnsetCameraIsTheScenesMainCameraOnFirstUse) {
  KeyboardMouseRig rig({0, 1.5f, 0}, /*withCamera=*/true, /*aimCamera=*/false);
  EXPECT_FALSE(rig.controller->aimCamera);
  rig.PointAt({-5, 0, 0});
  rig.Frame();
  // The camera found on first use is written back to the field, so the lookup shows in the
  // controller's own state.
  EXPECT_EQ(rig.controller->aimCamera.Get(), rig.camera);
  ExpectVec(rig.controller->CurrentAimDirection(), {-1, 0, 0}, 1e-3f);
}

// A pose the test can place freely, apart from the transform of the entity it sits on.
class ShownPose : public engine::Component, public game::ILocalPresentationPose {
 public:
  Vec3 position{0.0f};
  Vec3 LocalPresentationPosition() const override { return position; }
};

TEST(PlayerInputAim, OnlineTheAimStartsAtTheOwnersShownPose) {
  KeyboardMouseRig rig({0, 1.5f, 0});
  auto& pose = rig.player->Add<ShownPose>();
  // The body stands at z = 0, the shown pose at z = 6 and the pointer at z = 3. Aiming from the
  // body would give +z, from the shown pose -z, so the sign tells which origin was used.
  pose.position = {0, 1.5f, 6};
  rig.controller->networkParticipant = engine::MakeRef<game::ILocalPresentationPose>(&pose);
  rig.PointAt({0, 0, 3});
  rig.Frame();
  ExpectVec(rig.controller->CurrentAimDirection(), {0, 0, -1}, 1e-3f);
}

TEST(PlayerInputLifecycle, DisablingSendsOneStopMoveAndThenNothing) {
  KeyboardMouseRig rig({0, 1.5f, 0});
  rig.PointAt({0, 0, -8});
  rig.input.Press(Key::W);
  rig.Frame();
  const Vec3 aim = rig.controller->CurrentAimDirection();
  // Drops the moves of the setup frame, so the count of one below is the stop move alone.
  rig.authority->Forget();

  // The stop move goes out during this call, before any frame runs. It keeps the last aim
  // direction but no longer claims to be aiming.
  rig.controller->SetEnabled(false);
  ASSERT_EQ(rig.authority->moves.size(), 1u);
  EXPECT_EQ(rig.LastMove().Movement, Vec2(0, 0));
  EXPECT_FALSE(rig.LastMove().IsAiming);
  ExpectVec(rig.LastMove().AimDirection, aim);
  EXPECT_FALSE(rig.controller->moveAction->Enabled());

  rig.input.Tap(Key::Digit1);
  rig.Frame();
  rig.Frame();
  EXPECT_EQ(rig.authority->moves.size(), 1u);
  EXPECT_TRUE(rig.authority->casts.empty());

  // Disabling the controller does not clear the raw key state, so W counts again without a new
  // press.
  rig.controller->SetEnabled(true);
  rig.Frame();
  EXPECT_EQ(rig.LastMove().Movement, Vec2(0, 1)) << "W is still held";
  EXPECT_TRUE(rig.LastMove().IsAiming);
}

TEST(PlayerInputLifecycle, WithoutAnAuthorityNothingIsSentAndNothingBreaks) {
  KeyboardMouseRig rig;
  // Keeps the identity and takes away only the authority, so the recording authority still exists
  // and would show any command that got through.
  rig.source->Configure(rig.source->identity, nullptr);
  rig.input.Press(Key::W);
  rig.input.Tap(Key::Digit1);
  rig.Frame();
  EXPECT_TRUE(rig.authority->moves.empty());
  // The counters advance only for commands that are sent, so failed attempts leave no gap in the
  // numbering.
  EXPECT_EQ(rig.source->MoveSequence(), 0u);
  EXPECT_EQ(rig.source->CastSequence(), 0u);
  // Disabling normally sends a stop move; with no authority that step has to pass quietly too.
  rig.controller->SetEnabled(false);
  // The rig's player, source and controller pointers all belong to this entity, so they must not
  // be used after this.
  rig.scene.Destroy(rig.controller->Owner());
  rig.Frame();
}

}  // namespace
