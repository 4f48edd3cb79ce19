// The input switch: touch on Android, keyboard and mouse elsewhere, and the master switch that
// turns all local input off and back on.
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "engine/platform/RunningPlatform.h"

namespace {

using engine::Key;
using engine::Vec2;
using game::InputModeController;
using game::MobileInputController;
using game::PlayerInputController;
using input_test::KeyboardMouseRig;

struct SwitchRig : KeyboardMouseRig {
  MobileInputController* touch = nullptr;
  InputModeController* mode = nullptr;
  engine::Entity* hud = nullptr;

  explicit SwitchRig(bool android) : KeyboardMouseRig(), androidSetting(android) {}

  // Built after the platform is chosen, as a scene would be.
  void Build(bool withHud = true, bool withTouch = true) {
    engine::RunningPlatform::Current().SetAndroid(androidSetting);
    engine::Scene::BuildScope build(scene);
    if (withHud) hud = &scene.CreateEntity("TouchHud");
    if (withTouch) touch = &player->Add<MobileInputController>();
    mode = &player->AddWith<InputModeController>([&](InputModeController& m) {
      m.Configure(controller, touch, hud);
    });
  }
  bool androidSetting;
};

TEST(InputModeController, EachPlatformGetsItsInputAndOnlyAndroidShowsTheTouchHud) {
  for (const bool android : {false, true}) {
    SwitchRig rig(android);
    rig.Build();
    EXPECT_EQ(rig.controller->Enabled(), !android) << "android " << android;
    EXPECT_EQ(rig.touch->Enabled(), android);
    EXPECT_EQ(rig.hud->ActiveSelf(), android);

    // Only the live input sends moves: on Android, W does nothing.
    rig.authority->Forget();
    rig.input.Press(Key::W);
    rig.Frame();
    ASSERT_FALSE(rig.authority->moves.empty());
    EXPECT_EQ(rig.LastMove().Movement, android ? Vec2(0, 0) : Vec2(0, 1));
    EXPECT_EQ(rig.authority->moves.size(), 1u) << "exactly one input submits each frame";
  }
}

TEST(InputModeController, SwitchingOffStopsAllInputAndHidesTheHudOnEveryPlatform) {
  for (const bool android : {false, true}) {
    SwitchRig rig(android);
    rig.Build();
    rig.input.Press(Key::D);
    rig.Frame();
    rig.authority->Forget();

    rig.mode->SetInputEnabled(false);
    EXPECT_FALSE(rig.mode->InputEnabled());
    EXPECT_FALSE(rig.controller->Enabled());
    EXPECT_FALSE(rig.touch->Enabled());
    EXPECT_FALSE(rig.hud->ActiveSelf());
    ASSERT_EQ(rig.authority->moves.size(), 1u) << "the live input's stop move";
    EXPECT_EQ(rig.LastMove().Movement, Vec2(0, 0));
    EXPECT_FALSE(rig.LastMove().IsAiming);

    rig.Frame();
    EXPECT_EQ(rig.authority->moves.size(), 1u);

    // A round reset asks for the mode again: the switch stays off.
    rig.mode->ApplyInputMode();
    EXPECT_FALSE(rig.controller->Enabled());
    EXPECT_FALSE(rig.touch->Enabled());
    EXPECT_FALSE(rig.hud->ActiveSelf());
  }
}

TEST(InputModeController, SwitchingBackOnAppliesTheModeAndCancelsTouchInput) {
  for (const bool android : {false, true}) {
    SwitchRig rig(android);
    rig.Build();
    rig.mode->SetInputEnabled(false);
    const int cancelsBefore = rig.touch->CancelCount();

    rig.mode->SetInputEnabled(true);
    EXPECT_TRUE(rig.mode->InputEnabled());
    EXPECT_EQ(rig.controller->Enabled(), !android);
    EXPECT_EQ(rig.touch->Enabled(), android);
    EXPECT_EQ(rig.hud->ActiveSelf(), android);
    // The touch input is told to forget any finger that was down (cancel) when it is live.
    EXPECT_EQ(rig.touch->CancelCount() > cancelsBefore, android);

    rig.input.Press(Key::S);
    rig.Frame();
    EXPECT_EQ(rig.LastMove().Movement, android ? Vec2(0, 0) : Vec2(0, -1));
  }
}

TEST(InputModeController, ReappliesOnRequestAndWhenEnabled) {
  SwitchRig rig(false);
  rig.Build();
  // Something switched the keyboard off behind the switch's back; a round reset puts it right.
  rig.controller->SetEnabled(false);
  rig.hud->SetActive(true);
  rig.mode->ApplyInputMode();
  EXPECT_TRUE(rig.controller->Enabled());
  EXPECT_FALSE(rig.hud->ActiveSelf());

  rig.controller->SetEnabled(false);
  rig.mode->SetEnabled(false);
  rig.mode->SetEnabled(true);
  EXPECT_TRUE(rig.controller->Enabled()) << "enabling the component applies the mode";
}

TEST(InputModeController, MissingReferencesAreSkipped) {
  SwitchRig rig(true);
  rig.Build(/*withHud=*/false, /*withTouch=*/false);
  EXPECT_FALSE(rig.controller->Enabled()) << "Android: keyboard off even without a touch input";
  rig.mode->SetInputEnabled(false);
  rig.mode->SetInputEnabled(true);
  rig.mode->Configure(nullptr, nullptr, nullptr);
  rig.mode->ApplyInputMode();
  rig.mode->SetInputEnabled(false);
  rig.Frame();
  EXPECT_FALSE(rig.controller->Enabled());
}

TEST(InputModeController, TheSwitchDoesNotOutliveWhatItSwitches) {
  SwitchRig rig(false);
  rig.Build();
  rig.scene.Destroy(*rig.hud);
  rig.scene.Destroy(*rig.touch);
  rig.Frame();
  rig.mode->SetInputEnabled(false);
  rig.mode->SetInputEnabled(true);
  EXPECT_TRUE(rig.controller->Enabled());
}

}  // namespace
