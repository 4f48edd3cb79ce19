// The kit gallery played through the real event path: its buttons, the disabled one, the slider,
// the toggles, the focused field, and the modal that takes every pointer while it is open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/SceneLoader.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "game/scenes/KitGalleryController.h"
#include "game/scenes/KitGalleryScene.h"
#include "tests/ui/KitTestWorld.h"

namespace game {
namespace {

// The trailing slash lets At() append a bare control name. The modal hangs directly under Canvas,
// not under this path, so the tests spell its paths out in full.
constexpr const char* Gallery = "Canvas/SafeArea/Gallery/Columns/";

std::string At(const char* name) { return std::string(Gallery) + name; }

// The base sets the screen size and opens the world's scope first, so the scene loads at the
// chosen size. Loading goes by name and needs the registration before it; the controller is looked
// up after a first frame.
struct GalleryWorld : uikit::KitWorld {
  KitGalleryController* controller = nullptr;
  explicit GalleryWorld(int width = 1280, int height = 720) : KitWorld(width, height) {
    KitGalleryScene::Register(world.Scenes());
    EXPECT_TRUE(world.Scenes().Load(KitGalleryScene::Name));
    Frame();
    controller = GetScene().FindFirst<KitGalleryController>();
  }
  // Null means either that the path leads nowhere or that the entity lacks a T, so callers assert
  // the pointer before using it.
  template <class T>
  T* Control(const char* name) {
    engine::Entity* e = driver.Find(At(name));
    return e ? e->Find<T>() : nullptr;
  }
};

TEST(KitGallery, EveryButtonButTheDisabledOneTakesClicks) {
  GalleryWorld ui;
  ASSERT_NE(ui.controller, nullptr);
  for (const char* name : {"PrimaryButton", "SecondaryButton", "IconButton"}) {
    EXPECT_TRUE(ui.driver.Click(At(name))) << name;
  }
  EXPECT_EQ(ui.controller->ButtonClicks(), 3);
  EXPECT_FALSE(ui.driver.IsInteractable(At("DisabledButton")));
  // Click succeeds here although the button is disabled, so its result does not show that a button
  // acted. The unchanged count of 3 does.
  EXPECT_TRUE(ui.driver.Click(At("DisabledButton")));
  EXPECT_EQ(ui.controller->ButtonClicks(), 3) << "a disabled button ignores clicks";
  EXPECT_TRUE(ui.driver.IsShown(At("IconButton/SpellIcon")));
}

TEST(KitGallery, AButtonUnderTheOpenModalCannotBeClicked) {
  GalleryWorld ui;
  EXPECT_TRUE(ui.driver.Click(At("OpenModalButton")));
  ASSERT_TRUE(ui.controller->IsModalOpen());
  ASSERT_NE(ui.driver.Find("Canvas/GalleryModal/SafeArea/Card/CloseButton"), nullptr);

  // The result is kept so that its message can be read: it must name what is in the way. ClickAt
  // then presses the same point without naming a target, and the count of 0 shows the press did
  // not get through to the button.
  const testing::AssertionResult blocked = ui.driver.Click(At("PrimaryButton"));
  EXPECT_FALSE(blocked);
  EXPECT_THAT(blocked.message(), testing::HasSubstr("Canvas/GalleryModal"));
  ui.driver.ClickAt(ui.driver.CenterOf(At("PrimaryButton")));
  EXPECT_EQ(ui.controller->ButtonClicks(), 0);

  EXPECT_TRUE(ui.driver.Click("Canvas/GalleryModal/SafeArea/Card/CloseButton"));
  // A frame runs before the checks, which want the modal's entity gone and not merely hidden: Find
  // must return null.
  ui.Frame();
  EXPECT_FALSE(ui.controller->IsModalOpen());
  EXPECT_EQ(ui.driver.Find("Canvas/GalleryModal"), nullptr);
  EXPECT_TRUE(ui.driver.Click(At("PrimaryButton")));
  EXPECT_EQ(ui.controller->ButtonClicks(), 1);
}

TEST(KitGallery, TheFieldHasTheKeyboardAndTheSliderAndTogglesFollowThePointer) {
  GalleryWorld ui;
  auto* field = ui.Control<engine::TextField>("CodeField");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->IsFocused());
  // Typing comes before the slider and toggle presses, as a press elsewhere drops the focus. The
  // field already holds K7Q2; the dash and spaces are dropped, leaving x9longcode, and 4 + 10
  // characters are cut to 12, losing the final "de".
  ui.driver.Type("x-9 long code");
  EXPECT_EQ(field->Text(), "K7Q2x9longco") << "twelve letters and digits at most";

  auto* slider = ui.Control<engine::Slider>("Slider");
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->Value(), 0.55f);
  // The drag goes far beyond the track's left end, so the value must stop at 0 and not turn
  // negative.
  EXPECT_TRUE(ui.driver.Drag(At("Slider"), {-1000.0f, 0.0f}));
  EXPECT_FLOAT_EQ(slider->Value(), 0.0f);

  auto* shake = ui.Control<engine::Toggle>("ShakeToggle");
  auto* vibration = ui.Control<engine::Toggle>("VibrationToggle");
  ASSERT_TRUE(shake && vibration);
  EXPECT_TRUE(shake->IsOn());
  EXPECT_FALSE(vibration->IsOn());
  EXPECT_TRUE(ui.driver.Click(At("VibrationToggle")));
  EXPECT_TRUE(vibration->IsOn());
  EXPECT_FALSE(field->IsFocused()) << "a press elsewhere takes the keyboard away";
}

}  // namespace
}  // namespace game
