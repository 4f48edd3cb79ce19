// "PrototypeArena" played by touch: the real scene with the platform set to Android, fingers
// going in through Input, the event system and the touch HUD, and the real authority casting.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/RunningPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/input/SpellAimControl.h"
#include "game/input/VirtualJoystick.h"
#include "game/netmatch/NetworkMobileHudBinder.h"
#include "game/presentation/AimIndicator.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/Projectile.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellDefinition.h"
#include "game/ui/MobileHUDController.h"
#include "game/ui/ParticipantStatusDisplay.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SpellSlotUI.h"
#include "tests/support/UiDriver.h"

namespace game {
namespace {

using engine::Vec2;
using engine::Vec3;

// Entity paths from the scene's root, used by the driver to find, locate and touch the controls.
// AimButton(2) gives "HUD/SafeArea/TouchHUD/AimButton2"; the tests use slots 0 to 3.
constexpr const char* Stick = "HUD/SafeArea/TouchHUD/MoveStick";
std::string AimButton(int slot) { return "HUD/SafeArea/TouchHUD/AimButton" + std::to_string(slot); }

// Loads the arena in a world of its own and records how the human's casts were resolved. Tests
// feed fingers through the driver, run frames, then read the controls, the player and the recorded
// casts. The member order matters: the app needs the world and the driver needs the app.
struct TouchArena {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};
  // Holds refused casts as well as accepted ones. An empty list is therefore a stronger result
  // than Accepted() being 0: no cast was even attempted.
  std::vector<SpellCastResult> casts;

  // Screen size, platform and mode are set before the scene is loaded, so it is built with them in
  // place. The subscription follows one frame later, so casts resolved during that frame are not
  // recorded.
  explicit TouchArena(bool android = true, GameMode mode = GameMode::OrvelleSurvival) {
    world.Slot<engine::Screen>().SetSize(1280, 720);
    world.Slot<engine::RunningPlatform>().SetAndroid(android);
    MatchModeSelection::Select(mode);
    PrototypeArenaScene::Register(world.Scenes(), {});
    // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor. After a failure here the constructor goes on.
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    driver.RunFrames(1);
    Scene().FindFirst<LocalGameplayAuthority>()->SpellCastResolved().Subscribe([this](const SpellCastResult& r) {
      // Bots cast through the same authority; id 0 is the human's seat. Tests that leave the bots
      // running can still demand an empty list.
      if (r.ParticipantId.Value == 0) casts.push_back(r);
    });
  }
  engine::Scene& Scene() { return world.GetScene(); }
  // Like the accessors below, this looks its object up afresh at each call and dereferences the
  // result unchecked, so the arena scene must be loaded and hold an entity of that name.
  engine::Entity& Player() { return *Scene().Find("Player"); }
  RoundManager& Round() { return *Scene().FindFirst<RoundManager>(); }
  MobileInputController& Touch() { return *Player().Find<MobileInputController>(); }
  SpellCaster& Caster() { return *Player().Find<SpellCaster>(); }
  VirtualJoystick& Joystick() { return *driver.Find(Stick)->Find<VirtualJoystick>(); }
  SpellAimControl& Control(int slot) { return *driver.Find(AimButton(slot))->Find<SpellAimControl>(); }
  SpellSlotUI& Slot(int slot) { return *driver.Find(AimButton(slot))->Find<SpellSlotUI>(); }
  // Runs up to 900 frames, 15 s at 60 a second, and gives up quietly after that. The condition is
  // read again after the extra frame, so the result describes the state in which the test begins.
  // Callers assert it, because nothing later makes sense before play has started.
  bool RunUntilPlaying() {
    // Playing, and the human's casting switched on.
    for (int i = 0; i < 900 && !(Round().State() == RoundState::Playing && Caster().CastingEnabled()); ++i) {
      driver.RunFrames(1);
    }
    driver.RunFrames(1);  // the views draw what they saw switched on
    return Round().State() == RoundState::Playing && Caster().CastingEnabled();
  }
  // Stops the bots, and takes away the orbs they fired on the first frames of play.
  void QuietBots() {
    // Disabling a bot ends its new casts but not an orb already in flight, which could still push
    // the player and spoil a measurement of movement or impact.
    for (auto* bot : Scene().FindAll<SimpleArenaBot>()) bot->SetEnabled(false);
    Projectile::DestroyAllActive();
  }
  int Accepted() const {
    int n = 0;
    for (const auto& c : casts) n += c.Accepted ? 1 : 0;
    return n;
  }
  // Half the stick's width in screen pixels, the same unit as the touch positions. A finger this
  // far from the centre reads as full deflection, about 1.
  float StickRadiusPixels() { return driver.Find(Stick)->Find<engine::UiRect>()->ScreenBox().width * 0.5f; }
  // The first of slots 1..3 whose spell is cast with a tap.
  int InstantSlot() {
    // Starts at 1 because slot 0 holds the drag spell. An empty slot gives a null spell and is
    // passed over; -1 means that no slot qualifies.
    for (int slot = 1; slot < 4; ++slot) {
      if (const SpellDefinition* s = Caster().GetSpell(slot); s && s->InputMode() == SpellInputMode::Instant) return slot;
    }
    return -1;
  }
  Vec3 CameraForward() {
    // Drops the height and stretches the rest back to length 1: a camera looking along (0, -0.6,
    // 0.8) gives (0, 0, 1). The camera must not look straight down, as a zero vector has no
    // direction to normalize.
    const Vec3 f = engine::Camera::MainOf(Scene())->GetTransform().Forward();
    return glm::normalize(Vec3(f.x, 0.0f, f.z));
  }
};

// --- Multi-pointer play ---------------------------------------------------------------------------

TEST(TouchArena, MovesRightWhileASecondFingerAimsAndReleasesOneFireOrbAlongTheCameraForward) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  ASSERT_TRUE(arena.driver.IsShown(Stick));
  // The whole gesture below rests on slot 0 being aimed by a drag; with an instant spell the press
  // would mean something else.
  ASSERT_EQ(arena.Caster().GetSpell(0)->InputMode(), SpellInputMode::DirectionalDrag);

  const Vec2 stick = arena.driver.CenterOf(Stick);
  arena.driver.TouchDown(1, stick);
  arena.driver.RunFrames(1);
  // A fifth beyond the rim on purpose: the value has to stop at 1.0 and not reach 1.2.
  arena.driver.TouchMove(1, stick + Vec2(arena.StickRadiusPixels() * 1.2f, 0.0f));
  arena.driver.RunFrames(2);
  EXPECT_NEAR(arena.Joystick().Value().x, 1.0f, 1e-4f);

  const float startX = arena.Player().GetTransform().Position().x;
  const Vec2 button = arena.driver.CenterOf(AimButton(0));
  arena.driver.TouchDown(2, button);
  arena.driver.RunFrames(1);
  EXPECT_EQ(arena.Touch().ActiveAimSlot(), 0);
  // Drags through 20, 40, 60 and 80 pixels with three frames at each, twelve in all, so the wizard
  // has time to walk while the aim is held.
  for (int step = 1; step <= 4; ++step) {
    arena.driver.TouchMove(2, button + Vec2(0.0f, 20.0f * static_cast<float>(step)));
    arena.driver.RunFrames(3);
  }
  EXPECT_EQ(arena.Touch().ActiveAimSlot(), 0);
  EXPECT_TRUE(arena.Player().FindChild("AimIndicator")->Find<AimIndicator>()->IsVisible());
  // Taken in the middle of the aim and used twice: against the start to show walking while aiming,
  // and as the base for walking after the cast.
  const float aimingX = arena.Player().GetTransform().Position().x;
  EXPECT_GT(aimingX, startX + 0.05f) << "the wizard keeps walking right while aiming";
  // The drag is already long enough to cast, yet nothing has been accepted: the release is what
  // fires.
  EXPECT_EQ(arena.Accepted(), 0);

  // Lifts at the last dragged point, so the release adds no movement that could turn the aim.
  arena.driver.TouchUp(2, button + Vec2(0.0f, 80.0f));
  arena.driver.RunFrames(3);
  ASSERT_EQ(arena.Accepted(), 1);
  const Vec3 aim = arena.casts.back().AimDirection;
  const Vec3 forward = arena.CameraForward();
  // Both vectors have length 1, so the dot product is the cosine of the angle between them; above
  // 0.999 means less than about 2.6 degrees. A drag straight up the screen must point where the
  // camera looks.
  EXPECT_GT(glm::dot(glm::normalize(Vec3(aim.x, 0.0f, aim.z)), forward), 0.999f);
  EXPECT_EQ(arena.Touch().ActiveAimSlot(), -1);
  EXPECT_FALSE(arena.Player().FindChild("AimIndicator")->Find<AimIndicator>()->IsVisible());
  arena.driver.RunFrames(5);
  EXPECT_GT(arena.Player().GetTransform().Position().x, aimingX) << "still walking after the cast";
  // Counted again after five more frames: one release gives one cast, with no repeat.
  EXPECT_EQ(arena.Accepted(), 1);
}

TEST(TouchArena, AThirdFingerTapsAnInstantSpellWhileTheStickIsHeld) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  const int slot = arena.InstantSlot();
  // Without this, a result of -1 would go on to search for a button named "AimButton-1".
  ASSERT_GE(slot, 1);
  const Vec2 stick = arena.driver.CenterOf(Stick);
  arena.driver.TouchDown(1, stick);
  // Down and move go in without a frame between them, so the stick has to cope with both arriving
  // together.
  arena.driver.TouchMove(1, stick + Vec2(0.0f, arena.StickRadiusPixels()));
  arena.driver.RunFrames(2);
  // Id 3 is used while no id 2 is down: ids name fingers and need not be consecutive.
  ASSERT_TRUE(arena.driver.TouchDownOn(3, AimButton(slot)));
  arena.driver.RunFrames(1);
  arena.driver.TouchUp(3, arena.driver.CenterOf(AimButton(slot)));
  arena.driver.RunFrames(1);
  // Counts recorded results, not accepted casts, so a refused second attempt from the press or the
  // release would fail here too.
  ASSERT_EQ(arena.casts.size(), 1u);
  EXPECT_TRUE(arena.casts[0].Accepted);
  EXPECT_EQ(arena.casts[0].SpellSlot, slot);
  EXPECT_GT(arena.Joystick().Value().y, 0.99f) << "the stick keeps its finger";
}

TEST(TouchArena, ATapOnADragButtonCastsNothing) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  const Vec2 button = arena.driver.CenterOf(AimButton(0));
  arena.driver.TouchDown(2, button);
  arena.driver.RunFrames(1);
  // At 1280 x 720 a drag of 59 pixels is still a tap, while the binder test below casts with 70.
  // The limit for a real aim lies between the two.
  arena.driver.TouchMove(2, button + Vec2(0.0f, 59.0f));
  arena.driver.RunFrames(1);
  arena.driver.TouchUp(2, button + Vec2(0.0f, 59.0f));
  arena.driver.RunFrames(2);
  EXPECT_TRUE(arena.casts.empty());
  EXPECT_EQ(arena.Touch().ActiveAimSlot(), -1);
  // The slot's view must leave its aiming look too, not just the controller its active slot.
  EXPECT_FALSE(arena.Slot(0).IsAiming());
}

TEST(TouchArena, TheSticksFingerSlidingOverAnAimButtonPressesNothing) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  const Vec2 stick = arena.driver.CenterOf(Stick);
  arena.driver.TouchDown(1, stick);
  arena.driver.RunFrames(1);
  // The slide is cut into six equal steps, and the last, at 6/6, lands exactly on the button's
  // centre, so the finger is seen on the button in a frame of its own.
  const Vec2 button = arena.driver.CenterOf(AimButton(1));
  for (int step = 1; step <= 6; ++step) {
    arena.driver.TouchMove(1, stick + (button - stick) * (static_cast<float>(step) / 6.0f));
    arena.driver.RunFrames(1);
  }
  // A further 100 pixels, more than a cast needs. Had the button taken the finger on the way,
  // lifting it here would fire or at least be recorded.
  arena.driver.TouchMove(1, button + Vec2(0.0f, 100.0f));
  arena.driver.RunFrames(1);
  arena.driver.TouchUp(1, button + Vec2(0.0f, 100.0f));
  arena.driver.RunFrames(2);
  EXPECT_TRUE(arena.casts.empty());
  EXPECT_EQ(arena.Touch().ActiveAimSlot(), -1);
  // Looks at the four controls one by one, since a neighbouring button that kept the finger would
  // not show in the list of casts.
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(arena.Control(slot).ActivePointerId(), SpellAimControl::NoPointer);
}

TEST(TouchArena, ASecondFingerOnTheStickIsIgnored) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  const Vec2 stick = arena.driver.CenterOf(Stick);
  const float r = arena.StickRadiusPixels();
  // Touches down at the right rim, so the stick reads full right without a move.
  arena.driver.TouchDown(1, stick + Vec2(r, 0.0f));
  arena.driver.RunFrames(1);
  // The second finger lands on the opposite rim and then moves to the bottom. If it took over, x
  // would turn to -1 and then to 0, so an x that stays near 1 proves that the first finger kept
  // the stick.
  arena.driver.TouchDown(2, stick - Vec2(r, 0.0f));
  arena.driver.RunFrames(1);
  arena.driver.TouchMove(2, stick + Vec2(0.0f, -r));
  arena.driver.RunFrames(1);
  EXPECT_EQ(arena.Joystick().ActivePointerId(), 1);
  EXPECT_GT(arena.Joystick().Value().x, 0.99f);
  arena.driver.TouchUp(2, stick);
  arena.driver.RunFrames(1);
  EXPECT_GT(arena.Joystick().Value().x, 0.99f) << "lifting the ignored finger changes nothing";
}

TEST(TouchArena, AfterACancelTheStickIsDeafToTheHeldFingerUntilItLiftsOrTheTimeoutEnds) {
  // Covers both ways out of the deaf state. The arena is built inside the loop, so the second pass
  // does not inherit the first one's fingers.
  for (const bool lift : {true, false}) {
    SCOPED_TRACE(lift ? "finger lifted" : "timeout");
    TouchArena arena;
    ASSERT_TRUE(arena.RunUntilPlaying());
    const Vec2 stick = arena.driver.CenterOf(Stick);
    const float r = arena.StickRadiusPixels();
    arena.driver.TouchDown(1, stick);
    arena.driver.TouchMove(1, stick + Vec2(r, 0.0f));
    arena.driver.RunFrames(2);
    arena.Touch().CancelInput();
    // Read without running a frame: cancelling must zero the stick at once, or the player would
    // walk on for another frame.
    EXPECT_EQ(arena.Joystick().Value(), Vec2(0.0f));
    // The finger is still down and moves by a full radius, which would normally read as full up.
    arena.driver.TouchMove(1, stick + Vec2(0.0f, r));
    arena.driver.RunFrames(2);
    EXPECT_EQ(arena.Joystick().Value(), Vec2(0.0f)) << "deaf to the held finger";
    if (lift) {
      arena.driver.TouchUp(1, stick);
      arena.driver.RunFrames(1);
    } else {
      // 24 frames at 1/60 s. The old finger stays on the glass in this branch, so time alone has
      // to end the deafness.
      arena.driver.RunFrames(24);  // 0.4 s
    }
    EXPECT_FALSE(arena.Joystick().IsIgnoring());
    // A different id, because in the timeout branch finger 1 has never been lifted. The stick must
    // accept the newcomer all the same.
    arena.driver.TouchDown(4, stick);
    arena.driver.TouchMove(4, stick + Vec2(-r, 0.0f));
    arena.driver.RunFrames(2);
    EXPECT_LT(arena.Joystick().Value().x, -0.99f) << "a new finger drives it again";
  }
}

TEST(TouchArena, WithoutTouchTheTouchHudIsHiddenAndKeyboardAndMousePlay) {
  TouchArena arena(/*android=*/false);
  ASSERT_TRUE(arena.RunUntilPlaying());
  EXPECT_FALSE(arena.driver.IsShown(Stick));
  EXPECT_FALSE(arena.driver.IsShown(AimButton(0)));
  EXPECT_TRUE(arena.Player().Find<PlayerInputController>()->Enabled());
  EXPECT_FALSE(arena.Touch().Enabled());
  // On the desktop the key casts straight away, with no drag and no release, although the same
  // slot needs a drag by touch.
  arena.driver.PressKey(engine::Key::Digit1);
  arena.driver.RunFrames(1);
  ASSERT_EQ(arena.Accepted(), 1) << "key 1 casts the Fire Orb";
}

// The round driver shows the touch HUD for the round and hides it for the upgrade choice; on the
// desktop it stays hidden all along.
TEST(TouchArena, TheTouchHudShowsOnlyWhileARoundIsOnAndOnlyForTouch) {
  for (const bool android : {true, false}) {
    SCOPED_TRACE(android ? "android" : "desktop");
    TouchArena arena(android);
    ASSERT_TRUE(arena.RunUntilPlaying());
    // The round manager switches the HUD through this reference. It has to be the very entity at
    // the path, or the checks of visibility would be watching another object.
    EXPECT_EQ(arena.Round().mobileGameplayHud.Get(), arena.driver.Find("HUD/SafeArea/TouchHUD"));
    EXPECT_EQ(arena.driver.IsShown(Stick), android);
    // The human falls first, so the round goes to a bot and the human chooses an upgrade.
    for (const char* seat : {"Player", "Bot 1", "Bot 2"}) {
      engine::Entity& p = *arena.Scene().Find(seat);
      p.Find<ParticipantCommandSource>()->SubmitElimination(p.GetTransform().Position());
    }
    // The upgrade choice comes some time after the last fall, so this waits up to 600 frames, 10
    // s. The ASSERT after it tells arrival from running out of time.
    for (int i = 0; i < 600 && arena.Round().State() != RoundState::UpgradeSelection; ++i) arena.driver.RunFrames(1);
    ASSERT_EQ(arena.Round().State(), RoundState::UpgradeSelection);
    EXPECT_FALSE(arena.driver.IsShown(Stick));
  }
}

TEST(TouchArena, PausingOrLosingFocusLetsGoOfEveryFinger) {
  // The two notifications reach the app by separate calls but must have the same effect on the
  // controls.
  for (const bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "pause" : "focus");
    TouchArena arena;
    ASSERT_TRUE(arena.RunUntilPlaying());
    const Vec2 stick = arena.driver.CenterOf(Stick);
    arena.driver.TouchDown(1, stick);
    arena.driver.TouchMove(1, stick + Vec2(arena.StickRadiusPixels(), 0.0f));
    const Vec2 button = arena.driver.CenterOf(AimButton(0));
    arena.driver.TouchDown(2, button);
    arena.driver.RunFrames(2);
    // Makes sure that an aim is really in progress; otherwise there would be nothing to cancel and
    // the test would pass for the wrong reason.
    ASSERT_EQ(arena.Touch().ActiveAimSlot(), 0);
    if (pause) {
      arena.app.NotifyPause(true);
    } else {
      arena.app.NotifyFocus(false);
    }
    // Late events of a finger that has been let go: a 100 pixel drag and a release, which would
    // cast if the button still owned the pointer.
    arena.driver.TouchMove(2, button + Vec2(0.0f, 100.0f));
    arena.driver.TouchUp(2, button + Vec2(0.0f, 100.0f));
    arena.driver.RunFrames(2);
    EXPECT_EQ(arena.Joystick().Value(), Vec2(0.0f));
    EXPECT_EQ(arena.Touch().ActiveAimSlot(), -1);
    EXPECT_TRUE(arena.casts.empty()) << "a canceled aim never casts";
  }
}

// --- Slot views -----------------------------------------------------------------------------------

TEST(TouchArena, SlotViewsShowTheStateOfTheirSlots) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  SpellCaster& caster = arena.Caster();
  const std::string name = ProductionUi::SpellName(caster.GetSpell(0));
  // The label is the spell's name, a separator and a state word. The separator's bytes are UTF-8
  // written as hex escapes, and the space after them ends the last escape, where a hex digit would
  // be swallowed.
  EXPECT_EQ(arena.Slot(0).LabelText(), name + "  \xE2\x80\xA2  READY");
  // Slot 0 carries the extra word before its level; the cooling slot further down, one of 1 to 3,
  // shows "Lv" and the number alone.
  EXPECT_EQ(arena.driver.Text(AimButton(0) + "/Level"), "PRIMARY \xC2\xB7 Lv " + std::to_string(caster.GetRuntimeSpellState(0)->Level()));

  // Aiming.
  const Vec2 button = arena.driver.CenterOf(AimButton(0));
  arena.driver.TouchDown(2, button);
  arena.driver.RunFrames(1);
  EXPECT_EQ(arena.Slot(0).LabelText(), name + "  \xE2\x80\xA2  AIMING");
  EXPECT_EQ(arena.driver.Find(AimButton(0))->Find<engine::Image>()->GetColor(), SpellSlotUI::ShieldPressedAimingColor);
  // 90 pixels is past the limit for a tap, so the release casts and the slot has gone from ready
  // through aiming to cast.
  arena.driver.TouchMove(2, button + Vec2(0.0f, 90.0f));
  arena.driver.RunFrames(1);
  arena.driver.TouchUp(2, button + Vec2(0.0f, 90.0f));
  arena.driver.RunFrames(1);
  ASSERT_EQ(arena.Accepted(), 1);

  // Cooling down: 2.1 s left reads 3 (a slot with a long cooldown, cast by command).
  int slow = -1;
  // Takes the first filled slot with a cooldown above 2.2 s, a little more than the 2.1 s at which
  // the countdown is stopped below. A shorter one would be under the mark from the start.
  for (int slot = 1; slot < 4 && slow < 0; ++slot) {
    if (caster.GetRuntimeSpellState(slot) && caster.GetRuntimeSpellState(slot)->Cooldown() > 2.2f) slow = slot;
  }
  ASSERT_GE(slow, 1);
  ASSERT_TRUE(arena.Player().Find<ParticipantCommandSource>()->SubmitCast(slow, arena.CameraForward()).Accepted);
  // Steps of 5 ms stop the wait just below 2.1 s, at about 2.095 at the lowest. The frame after it
  // takes another 0.017 s or so, leaving about 2.08, which the label rounds up to 3. The 8000
  // steps cap the wait at 40 s.
  for (int i = 0; i < 8000 && caster.GetRemainingCooldown(slow) > 2.1f; ++i) arena.app.Frame(0.005);
  // At 2.0 s or less the rounded-up label would read 2, so the text checked below depends on this
  // bound.
  ASSERT_GT(caster.GetRemainingCooldown(slow), 2.0f);
  arena.driver.RunFrames(1);
  const std::string slowName = ProductionUi::SpellName(caster.GetSpell(slow));
  EXPECT_EQ(arena.Slot(slow).LabelText(), slowName + "  \xE2\x80\xA2  3");
  EXPECT_FALSE(arena.Control(slow).InteractionEnabled()) << "a cooling slot takes no presses";
  EXPECT_GT(arena.Slot(slow).CooldownFill()->FillAmount(), 0.0f);
  EXPECT_EQ(arena.driver.Text(AimButton(slow) + "/Level"), "Lv " + std::to_string(caster.GetRuntimeSpellState(slow)->Level()));

  // Casting off: every slot that holds a spell waits in the locked colour.
  caster.SetCastingEnabled(false);
  arena.driver.RunFrames(1);
  for (int slot = 0; slot < 4; ++slot) {
    // An empty slot is passed over because it reads "LOCKED", as the next test shows, and not
    // "WAIT".
    if (!caster.GetSpell(slot)) continue;
    EXPECT_NE(arena.Slot(slot).LabelText().find("WAIT"), std::string::npos) << slot;
    EXPECT_EQ(arena.driver.Find(AimButton(slot))->Find<engine::Image>()->GetColor(), arena.Slot(slot).lockedColor);
    EXPECT_FALSE(arena.Control(slot).InteractionEnabled());
  }
}

TEST(TouchArena, AnEmptySlotReadsLockedAndTheShieldReadsActive) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  // The view keeps its own image, label and control and is only pointed at spell slot 7, where the
  // caster has nothing.
  SpellSlotUI& view = arena.Slot(3);
  // A view on a slot past the loadout: locked.
  view.Configure(&arena.Caster(), 7, view.buttonImage, view.labelText, view.inputControl);
  // No frame runs before these checks, so Configure itself must redraw the view and switch off its
  // control.
  EXPECT_EQ(view.LabelText(), "LOCKED");
  EXPECT_FALSE(arena.Control(3).InteractionEnabled());
  EXPECT_EQ(view.buttonImage->GetColor(), view.lockedColor);
  EXPECT_FALSE(view.SpellIcon()->Enabled());
}

TEST(TouchArena, ChangingASlotsSpellMidDragCancelsTheGesture) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  const Vec2 button = arena.driver.CenterOf(AimButton(0));
  arena.driver.TouchDown(2, button);
  arena.driver.TouchMove(2, button + Vec2(0.0f, 30.0f));
  arena.driver.RunFrames(2);
  // At 30 pixels the drag is too short to cast, but the gesture already counts as active, and that
  // is the state the change of spell has to end.
  ASSERT_TRUE(arena.Control(0).GestureActive());
  int canceled = 0;
  arena.Control(0).AimCanceled.Subscribe([&](int) { ++canceled; });
  // Another slot's view now draws this button: its spell differs.
  SpellSlotUI& view = arena.Slot(0);
  // Same button, now showing slot 1. Going on with the drag would aim one spell and release
  // another, so the gesture must end inside this call.
  view.Configure(&arena.Caster(), 1, view.buttonImage, view.labelText, view.inputControl);
  // Exactly one: the cancel is announced at once and not repeated by the redraw.
  EXPECT_EQ(canceled, 1);
  EXPECT_FALSE(arena.Control(0).GestureActive());
  EXPECT_EQ(arena.Touch().ActiveAimSlot(), -1);
  // The finger is still down as far as the player can tell. Its long drag and release must find no
  // gesture left to finish.
  arena.driver.TouchMove(2, button + Vec2(0.0f, 120.0f));
  arena.driver.TouchUp(2, button + Vec2(0.0f, 120.0f));
  arena.driver.RunFrames(2);
  EXPECT_TRUE(arena.casts.empty());
}

// --- Vitals and overhead bars ---------------------------------------------------------------------

TEST(TouchArena, TouchVitalsRoundImpactAndHealthAndPickTheirColours) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  auto& vitals = *arena.Scene().FindFirst<MobileHUDController>();
  ASSERT_NE(vitals.Vitals(), nullptr);
  EXPECT_FALSE(arena.driver.IsShown("HUD/SafeArea/ImpactReadout")) << "the old read-out is replaced";
  auto* impact = arena.Player().Find<PlayerImpact>();
  auto* health = arena.Player().Find<ParticipantHealth>();
  // The two colours of the health bar. The impact bar has a warning colour of its own, given in
  // its loop.
  const engine::Color danger{1.0f, 0.45f, 0.25f, 1.0f};
  const engine::Color normal{0.25f, 0.85f, 0.5f, 1.0f};
  struct Case {
    float impact;
    const char* text;
    bool high;
  };
  // A half goes to the even neighbour: 149.5 reads 150 and 148.5 reads 148, where rounding halves
  // up would give 149. The same pair brackets the change of colour, which happens above 148.5 and
  // no later than 149.5.
  for (const Case c : {Case{149.5f, "IMPACT  150%", true}, Case{148.5f, "IMPACT  148%", false},
                       Case{0.0f, "IMPACT  0%", false}, Case{300.0f, "IMPACT  300%", true}}) {
    impact->ApplyAuthoritativeImpact(c.impact);
    arena.driver.RunFrames(1);
    EXPECT_EQ(vitals.ImpactLabel()->Text(), c.text) << c.impact;
    const engine::Color expected = c.high ? engine::Color{1.0f, 0.4f, 0.25f, 1.0f} : ProductionUi::Gold;
    EXPECT_EQ(vitals.ImpactFill()->GetColor(), expected) << c.impact;
  }
  struct HealthCase {
    float health;
    const char* text;
    bool danger;
  };
  // Health is rounded up, so 29.2 reads 30, the same as a full 30.0. The colours still differ,
  // because the danger colour follows the exact value and not the text: below 30 is danger, 30
  // itself is not.
  for (const HealthCase c : {HealthCase{29.2f, "HP  30 / 100", true}, HealthCase{30.0f, "HP  30 / 100", false},
                             HealthCase{100.0f, "HP  100 / 100", false}}) {
    health->SetState(GameMode::OrvelleSurvival, c.health, false);
    arena.driver.RunFrames(1);
    EXPECT_EQ(vitals.HealthText()->Text(), c.text) << c.health;
    EXPECT_EQ(vitals.HealthFill()->GetColor(), c.danger ? danger : normal) << c.health;
  }
}

TEST(TouchArena, OverheadBarsShowRoundedValuesAndGoOffWhileEliminated) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  // Checks the human and the three bots alike, as the label, its status part and the component
  // that fills it must be there for every seat.
  for (const char* name : {"Player", "Bot 1", "Bot 2", "Bot 3"}) {
    engine::Entity* p = arena.Scene().Find(name);
    ASSERT_NE(p->FindChild("VisualRoot/ParticipantLabel"), nullptr) << name;
    EXPECT_FLOAT_EQ(p->FindChild("VisualRoot/ParticipantLabel")->GetTransform().LocalPosition().y, 1.82f);
    ASSERT_NE(p->Find<ParticipantStatusDisplay>(), nullptr) << name;
    EXPECT_NE(p->FindChild("VisualRoot/ParticipantLabel/CombatStatus"), nullptr) << name;
  }
  engine::Entity& bot = *arena.Scene().Find("Bot 1");
  auto& bars = *bot.Find<ParticipantStatusDisplay>();
  // The impact goes in first, so it is already in place when the health change redraws the bars.
  // No frame runs before the checks that follow.
  bot.Find<PlayerImpact>()->ApplyAuthoritativeImpact(300.0f);
  bot.Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 41.3f, true);  // Changed: at once
  // Rounded up like the touch read-out: 41.3 is shown as 42.
  EXPECT_EQ(bars.HpText()->Text(), "HP 42");
  // The bar uses the exact health: 206 x 0.413 is about 85.1 wide, where the 42 in the text would
  // give about 86.5.
  EXPECT_NEAR(bars.HpFill()->Rect().SizeDelta().x, 206.0f * 0.413f, 0.01f);
  EXPECT_EQ(bars.Warning()->Text(), "VOID - RECOVER!");
  EXPECT_EQ(bars.ImpactText()->Text(), "IMPACT 300%");
  EXPECT_FLOAT_EQ(bars.ImpactBarFill()->Rect().SizeDelta().x, 206.0f) << "full at 300";
  // 900 / 300 would be 3; the share is capped at 1 so that the bar cannot grow past its frame.
  EXPECT_FLOAT_EQ(ParticipantStatusDisplay::ImpactFill(900.0f, 300.0f), 1.0f) << "and beyond";
  EXPECT_EQ(bars.ImpactBarFill()->GetColor(), (engine::Color{1.0f, 0.3f, 0.12f, 1.0f}));

  bot.Find<PlayerElimination>()->ApplyAuthoritativeElimination();
  arena.driver.RunFrames(8);  // past one 0.1 s poll
  // Just the canvas is switched off. The component sits on the bot itself and goes on polling,
  // which is how the bars return after the reset below.
  EXPECT_FALSE(bars.OverheadCanvas()->Enabled());
  bot.Find<PlayerElimination>()->ResetElimination();
  arena.driver.RunFrames(8);
  EXPECT_TRUE(bars.OverheadCanvas()->Enabled());
}

TEST(TouchArena, SuddenSkorrunHidesBothHealthRowsAndNeverWarnsOfTheVoid) {
  TouchArena arena(true, GameMode::SuddenSkorrun);
  ASSERT_TRUE(arena.RunUntilPlaying());
  // Eight frames are about 0.13 s, enough for the overhead bars' 0.1 s poll to have picked up the
  // mode.
  arena.driver.RunFrames(8);
  auto& vitals = *arena.Scene().FindFirst<MobileHUDController>();
  EXPECT_FALSE(vitals.HealthRow()->ActiveSelf());
  // Hiding the row is not enough: the panel itself has to be the smaller size, or a gap would
  // remain.
  EXPECT_EQ(vitals.Vitals()->SizeDelta(), engine::Vec2(320.0f, 86.0f)) << "no room kept for the hidden row";
  EXPECT_FALSE(vitals.VoidText()->Owner().ActiveSelf());
  for (auto* bars : arena.Scene().FindAll<ParticipantStatusDisplay>()) {
    EXPECT_FALSE(bars->HealthRow()->ActiveSelf());
    EXPECT_EQ(bars->Warning()->Text(), "");
  }
  // In the test above the same call with true raised the overhead void warning. Here the mode has
  // to hold the warning back even with the flag set.
  arena.Player().Find<ParticipantHealth>()->SetState(GameMode::SuddenSkorrun, 50.0f, true);
  arena.driver.RunFrames(8);
  EXPECT_FALSE(vitals.VoidText()->Owner().ActiveSelf());
}

// --- Bad input -----------------------------------------------------------------------------------

TEST(TouchArena, BadPointerInputNeverBreaksTheControls) {
  // Comparisons with NaN are false, so such a position can slip through a range check written the
  // wrong way round and then spread through all arithmetic that uses it.
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float Inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(TouchArena&)> feed;
  };
  const std::vector<Case> cases = {
      {"non-finite positions",
       [&](TouchArena& a) {
         // Fingers 1 and 2 are never lifted, so a control that accepted their positions would
         // still hold a pointer at the end. Finger 4 begins properly on the stick and goes bad
         // afterwards, which tests the move and the release of a captured finger.
         a.driver.TouchDown(1, {NaN, 10.0f});
         a.driver.TouchDown(2, {Inf, -Inf});
         a.driver.TouchMove(3, {NaN, NaN});
         a.driver.TouchDown(4, a.driver.CenterOf(Stick));
         a.driver.TouchMove(4, {NaN, 300.0f});
         a.driver.TouchUp(4, {Inf, 0.0f});
       }},
      {"up and drag of ids that never went down",
       [&](TouchArena& a) {
         // Neither finger was pressed, so a move over the stick and a release over a button must
         // not start or finish a gesture. The negative id checks that ids are not used as an
         // index.
         a.driver.TouchMove(7, a.driver.CenterOf(Stick));
         a.driver.TouchUp(8, a.driver.CenterOf(AimButton(0)));
         a.driver.TouchUp(-1, {0.0f, 0.0f});
       }},
      {"an id reused at once",
       [&](TouchArena& a) {
         const Vec2 button = a.driver.CenterOf(AimButton(0));
         // No frame runs inside this feed: id 1 goes from button to stick and back to the button,
         // and the controls may meet the whole sequence at once.
         a.driver.TouchDown(1, button);
         a.driver.TouchUp(1, button);
         a.driver.TouchDown(1, a.driver.CenterOf(Stick));
         a.driver.TouchUp(1, a.driver.CenterOf(Stick));
         a.driver.TouchDown(1, button);
         a.driver.TouchUp(1, button);
       }},
      {"many fingers at once",
       [&](TouchArena& a) {
         for (int id = 0; id < 40; ++id) {
           // Odd ids go to the stick, 20 of them. For even ids, id % 4 is 0 or 2, so ten land on
           // AimButton0 and ten on AimButton2.
           a.driver.TouchDown(id, id % 2 ? a.driver.CenterOf(Stick) : a.driver.CenterOf(AimButton(id % 4)));
         }
         a.driver.RunFrames(1);
         // Spreads the fingers along a slanted line across the screen, from (0, 700) for id 0 to
         // (1170, 115) for id 39.
         for (int id = 0; id < 40; ++id) a.driver.TouchMove(id, {float(id * 30), 700.0f - float(id * 15)});
         a.driver.RunFrames(1);
         for (int id = 0; id < 40; ++id) a.driver.TouchUp(id, {float(id * 30), 0.0f});
       }},
      {"a 0 x 0 window",
       [&](TouchArena& a) {
         a.world.Slot<engine::Screen>().SetSize(0, 0);
         // The frames make the layout work with the empty screen before the touches arrive; a
         // scale worked out from a size of 0 is where non-finite numbers could come from.
         a.driver.RunFrames(2);
         a.driver.TouchDown(1, {0.0f, 0.0f});
         a.driver.TouchMove(1, {10.0f, 10.0f});
         a.driver.RunFrames(2);
         a.driver.TouchUp(1, {10.0f, 10.0f});
         a.driver.RunFrames(2);
         // Put back because the closing part of the test needs a real layout to find the stick and
         // its radius.
         a.world.Slot<engine::Screen>().SetSize(1280, 720);
       }},
      {"a safe area larger than the screen",
       [&](TouchArena& a) {
         a.world.Slot<engine::Screen>().SetEmulatedSafeArea(engine::ScreenRect{-500.0f, -500.0f, 5000.0f, 4000.0f});
         // Lays the HUD out again for the new safe area, so the centre read next is where the
         // stick is now.
         a.driver.RunFrames(2);
         a.driver.TouchDown(1, a.driver.CenterOf(Stick));
         a.driver.RunFrames(1);
         a.driver.TouchUp(1, a.driver.CenterOf(Stick));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TouchArena arena;
    ASSERT_TRUE(arena.RunUntilPlaying());
    c.feed(arena);
    // Gives the controls time to deal with what the feed left behind, since some cases end without
    // running a frame.
    arena.driver.RunFrames(3);
    const Vec2 stick = arena.Joystick().Value();
    EXPECT_TRUE(std::isfinite(stick.x) && std::isfinite(stick.y));
    EXPECT_EQ(arena.Joystick().ActivePointerId(), VirtualJoystick::NoPointer);
    EXPECT_EQ(arena.Touch().ActiveAimSlot(), -1);
    // Some of these inputs may well lead to a cast, so the number is left open. What is checked is
    // that no bad position reached the authority as a direction.
    for (const auto& cast : arena.casts) EXPECT_TRUE(engine::IsFinite(cast.AimDirection));
    const Vec3 p = arena.Player().GetTransform().Position();
    EXPECT_TRUE(engine::IsFinite(p));
    // And the controls still work.
    arena.world.Slot<engine::Screen>().ClearEmulatedSafeArea();
    // Needed after the safe area is cleared and, in one case, the size restored: the centre and
    // radius read next must come from the new layout.
    arena.driver.RunFrames(1);
    const Vec2 centre = arena.driver.CenterOf(Stick);
    // In the case with many fingers id 30 has been used and lifted before, so there this also
    // shows that an id can come back.
    arena.driver.TouchDown(30, centre);
    arena.driver.TouchMove(30, centre + Vec2(arena.StickRadiusPixels(), 0.0f));
    arena.driver.RunFrames(2);
    EXPECT_GT(arena.Joystick().Value().x, 0.99f);
    arena.driver.TouchUp(30, centre);
    arena.driver.RunFrames(1);
  }
}

TEST(TouchArena, AMissingSpellIconIsHiddenWithOneWarning) {
  TouchArena arena;
  std::vector<std::string> warnings;
  // Counts only warnings that name the missing icon, so unrelated ones do not disturb the total.
  arena.world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Warning && text.find("Icons/Spells/Nowhere") != std::string::npos) {
      warnings.push_back(text);
    }
  });
  ASSERT_TRUE(arena.RunUntilPlaying());
  for (int round = 0; round < 3; ++round) {
    for (int slot = 0; slot < 4; ++slot) {
      engine::Image* icon = arena.Slot(slot).SpellIcon();
      ASSERT_NE(icon, nullptr);
      // Three rounds over four slots ask for the missing icon twelve times. The image must be off
      // after each request, while the log gets a single line for them all.
      ProductionUi::SetIcon(icon, "Icons/Spells/Nowhere");
      EXPECT_FALSE(icon->Enabled()) << slot;
    }
    arena.driver.RunFrames(2);
  }
  EXPECT_EQ(warnings.size(), 1u);
}

// --- Desktop stand-in for a phone ---------------------------------------------------------------

TEST(TouchArena, WithTouchEmulationTheKeysHoldAFingerOnTheStickAndTheMouseAims) {
  TouchArena arena;
  engine::Input& input = arena.world.Slot<engine::Input>();
  // The platform still counts as Android, so the touch HUD is up; this turns mouse and keys into
  // fingers on it.
  input.SetEmulateTouchFromMouse(true);
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.QuietBots();
  // Press holds the key down until Release near the end, so the stick stays deflected during the
  // whole aim.
  input.Press(engine::Key::D);
  arena.driver.RunFrames(3);
  EXPECT_GT(arena.Joystick().Value().x, 0.99f);
  const float startX = arena.Player().GetTransform().Position().x;

  const Vec2 button = arena.driver.CenterOf(AimButton(0));
  // The pointer moves onto the button before the press, as the place of the press decides which
  // control takes the finger.
  input.MoveMouseTo(button);
  input.Press(engine::MouseButton::Left);
  arena.driver.RunFrames(1);
  for (int step = 1; step <= 4; ++step) {
    input.MoveMouseTo(button + Vec2(0.0f, 20.0f * static_cast<float>(step)));
    arena.driver.RunFrames(2);
  }
  input.Release(engine::MouseButton::Left);
  arena.driver.RunFrames(2);
  // One cast while the key still holds the stick: the mouse and the keys must act as two separate
  // fingers.
  EXPECT_EQ(arena.Accepted(), 1);
  EXPECT_GT(arena.Player().GetTransform().Position().x, startX + 0.05f);
  input.Release(engine::Key::D);
  arena.driver.RunFrames(3);
  EXPECT_EQ(arena.Joystick().Value(), Vec2(0.0f)) << "letting go of the keys lifts the finger";
}

// --- The online binder on a local participant -----------------------------------------------------

TEST(TouchArena, TheHudBinderWiresTheTouchHudToAParticipant) {
  TouchArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  engine::Entity& player = arena.Player();
  // Start from a participant that has no aim line yet.
  arena.Scene().Destroy(*player.FindChild("AimIndicator"));
  // Lets the removal take effect; the ASSERT after it makes sure that a line found later was made
  // by the binder.
  arena.driver.RunFrames(1);
  ASSERT_EQ(player.FindChild("AimIndicator"), nullptr);

  std::vector<engine::Ref<SpellAimControl>> controls;
  // A control's place in the list is its slot number, so the order matters to the binder.
  for (int slot = 0; slot < 4; ++slot) controls.emplace_back(&arena.Control(slot));
  engine::Entity* root = arena.driver.Find("HUD/SafeArea/TouchHUD");
  auto& binder = arena.Scene().CreateEntity("Binder").Add<NetworkMobileHudBinder>();
  // Configured before binding, because the binder has to know the controls that it will connect to
  // the participant.
  binder.Configure(&arena.Joystick(), controls, root);
  binder.BindToParticipant(nullptr);  // nothing happens
  // Switched off by hand, so that finding it active at the end proves that binding turned it on.
  root->SetActive(false);
  binder.BindToParticipant(&player);

  engine::Entity* line = player.FindChild("AimIndicator");
  ASSERT_NE(line, nullptr);
  auto* renderer = line->Find<engine::LineRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(renderer->UseWorldSpace());
  EXPECT_FLOAT_EQ(renderer->StartWidth(), 0.16f);
  EXPECT_FLOAT_EQ(renderer->EndWidth(), 0.055f);
  // The touch controller holds the line through its interface. The cast gives the address of that
  // part of the same object, which is what the stored pointer must equal.
  EXPECT_EQ(arena.Touch().aimIndicator.Get(), static_cast<IAimPreview*>(line->Find<AimIndicator>()));
  EXPECT_EQ(arena.Touch().movementJoystick.Get(), &arena.Joystick());
  for (int slot = 0; slot < 4; ++slot) {
    const SpellDefinition* spell = arena.Caster().GetSpell(slot);
    // A slot without a spell falls back to the instant mode, so its control is still in a defined
    // state.
    EXPECT_EQ(arena.Control(slot).InputMode(), spell ? spell->InputMode() : SpellInputMode::Instant) << slot;
    EXPECT_EQ(arena.Slot(slot).slotIndex, slot);
  }
  EXPECT_TRUE(root->ActiveSelf()) << "shown on Android";

  // And it plays: a drag on slot 0 casts.
  arena.QuietBots();
  const Vec2 button = arena.driver.CenterOf(AimButton(0));
  arena.driver.TouchDown(2, button);
  arena.driver.RunFrames(1);
  // A sideways drag of 70 pixels, past the limit that a tap of 59 does not reach. It shows that
  // the binder's wiring carries a gesture all the way to the authority.
  arena.driver.TouchMove(2, button + Vec2(70.0f, 0.0f));
  arena.driver.RunFrames(1);
  arena.driver.TouchUp(2, button + Vec2(70.0f, 0.0f));
  arena.driver.RunFrames(1);
  EXPECT_EQ(arena.Accepted(), 1);
}

}  // namespace
}  // namespace game
