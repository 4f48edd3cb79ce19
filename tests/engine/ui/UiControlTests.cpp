/*
 * Exercises sliders, toggles, buttons and text fields, partly through a driver that clicks, drags
 * and types as a user would and partly through their setters. Each check compares a control's
 * value with the events it raised and with the parts that show it, such as the fill, the handle,
 * the checkmark or the label. The two scene types build the visual parts first, then add the
 * control, hand it those parts and record its events in a vector. Typing reaches a text field only
 * after a click has given it the focus.
 */
#include <gtest/gtest.h>

#include "engine/input/Clipboard.h"
#include "engine/input/Input.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiTestScene.h"

namespace {

using engine::Vec2;

// A 600-unit track with a fill and a handle, so a value v should show as a fill v × 600 wide. The
// pointers refer to objects that belong to the scene.
struct SliderScene : uitest::UiScene {
  engine::Slider* slider = nullptr;
  engine::UiRect* fill = nullptr;
  engine::UiRect* handle = nullptr;
  std::vector<float> changes;
  SliderScene() {
    engine::Image& track = Panel("Volume", *canvasObject, {0, 0}, {600, 40});
    fill = &Panel("Fill", track.Owner(), {0, 0}, {0, 0}).Rect();
    // The fill starts with no width and spans the track's full height; from here on the slider
    // sets its extent.
    fill->SetAnchors({0, 0}, {0, 1});
    handle = &Panel("Handle", track.Owner(), {0, 0}, {30, 60}).Rect();
    slider = &track.Owner().Add<engine::Slider>();
    slider->SetFill(fill);
    slider->SetHandle(handle);
    // The handler keeps a pointer to this object, so the scene has to stay where it was
    // constructed.
    slider->ValueChanged.Subscribe([this](float v) { changes.push_back(v); });
  }
};

TEST(SliderControl, ClickOnTheTrackAndDragSetTheValue) {
  SliderScene ui;
  const engine::UiBox track = ui.slider->Owner().Find<engine::UiRect>()->ScreenBox();  // 600 × 40 at 1920 × 1080
  ui.driver.ClickAt({track.x + track.width * 0.75f, track.Center().y});
  EXPECT_NEAR(ui.slider->Value(), 0.75f, 1e-3f);
  // Press and release at the same point make one change, not two.
  ASSERT_EQ(ui.changes.size(), 1u);
  EXPECT_NEAR(ui.fill->CanvasBox().width, 450.0f, 0.5f) << "the fill follows";
  EXPECT_NEAR(ui.handle->CanvasBox().Center().x, ui.slider->Owner().Find<engine::UiRect>()->CanvasBox().x + 450.0f, 0.5f);
  // A drag from the middle to far past the right end pins it at 1; back left of the start at 0.
  ui.driver.DragAt(track.Center(), {track.x + track.width + 400, track.Center().y});
  // Exact equality is right here because the value is clamped to the end and not computed from the
  // pointer.
  EXPECT_EQ(ui.slider->Value(), 1.0f);
  // The pointer also ends 300 pixels off the track vertically; a drag that began on the slider
  // keeps steering it, and only x counts.
  ui.driver.DragAt(track.Center(), {track.x - 50, track.Center().y + 300});
  EXPECT_EQ(ui.slider->Value(), 0.0f);
}

TEST(SliderControl, SetWithoutNotifyAndBadValues) {
  SliderScene ui;
  ui.slider->SetValueWithoutNotify(0.4f);
  EXPECT_TRUE(ui.changes.empty());
  // Setting quietly skips the event but still moves the fill: 0.4 × 600 = 240.
  EXPECT_NEAR(ui.fill->CanvasBox().width, 240.0f, 0.5f);
  // NaN must leave 0.4 in place. Had it been stored, the next call would count as a change and
  // raise an event.
  ui.slider->SetValue(NAN);
  ui.slider->SetValue(0.4f);  // unchanged: no event
  EXPECT_TRUE(ui.changes.empty());
  ui.slider->SetValue(7.0f);
  // The event carries the clamped value, not the 7 that was asked for.
  ASSERT_EQ(ui.changes, std::vector<float>{1.0f});
  ui.slider->SetInteractable(false);
  // A click in the middle would set 0.5 if the slider were usable.
  ui.driver.ClickAt(ui.slider->Owner().Find<engine::UiRect>()->ScreenBox().Center());
  EXPECT_EQ(ui.slider->Value(), 1.0f);
}

// A copied control works on its own: its fill, handle, checkmark and target visual are the
// copy's, nothing subscribed to the original hears it, and the original is untouched.
TEST(ControlCopy, ACopiedSliderToggleAndButtonWorkOnTheirOwnParts) {
  SliderScene ui;
  ui.slider->SetValue(0.25f);
  // The original's own change is forgotten, so anything recorded later would have leaked over from
  // the copy.
  ui.changes.clear();
  engine::Entity& copy = ui.GetScene().Copy(ui.slider->Owner(), &ui.canvasObject->GetTransform());
  copy.SetName("Copy");
  // The copy starts exactly over the original, so it is moved down to give the click below one
  // clear target.
  copy.Find<engine::UiRect>()->SetAnchoredPosition({0.0f, -300.0f});
  auto* slider = copy.Find<engine::Slider>();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->Value(), 0.25f);
  EXPECT_EQ(slider->ValueChanged.Count(), 0u);
  EXPECT_EQ(slider->TargetVisual(), copy.Find<engine::Image>());

  const engine::UiBox box = copy.Find<engine::UiRect>()->ScreenBox();
  ui.driver.ClickAt({box.x + box.width * 0.5f, box.Center().y});
  EXPECT_NEAR(slider->Value(), 0.5f, 1e-3f);
  EXPECT_EQ(ui.slider->Value(), 0.25f);
  EXPECT_TRUE(ui.changes.empty());
  // Half of 600 is 300 for the copy, while the original's fill stays at a quarter, 150.
  EXPECT_NEAR(copy.FindChild("Fill")->Find<engine::UiRect>()->CanvasBox().width, 300.0f, 0.5f);
  EXPECT_NEAR(ui.fill->CanvasBox().width, 150.0f, 0.5f) << "the original's fill stays";

  engine::Image& box2 = ui.Panel("Switch", *ui.canvasObject, {0, 300}, {80, 80});
  engine::Image& check = ui.Panel("Check", box2.Owner(), {0, 0}, {40, 40});
  auto& toggle = box2.Owner().Add<engine::Toggle>();
  toggle.SetCheckmark(&check);
  int flips = 0;
  toggle.ValueChanged.Subscribe([&](bool) { ++flips; });
  engine::Entity& toggleCopy = ui.GetScene().Copy(box2.Owner(), &ui.canvasObject->GetTransform());
  auto* copiedToggle = toggleCopy.Find<engine::Toggle>();
  ASSERT_NE(copiedToggle, nullptr);
  // The reference must lead to the child inside the copy; pointing at the original's checkmark
  // would make one toggle switch the other's mark.
  EXPECT_EQ(copiedToggle->Checkmark(), toggleCopy.FindChild("Check")->Find<engine::Image>());
  copiedToggle->SetIsOn(true);
  EXPECT_EQ(flips, 0);
  EXPECT_FALSE(toggle.IsOn());
  EXPECT_FALSE(check.Enabled());

  engine::Button& button = ui.ButtonAt("Press", *ui.canvasObject, {600, 300});
  int clicks = 0;
  button.Clicked.Subscribe([&] { ++clicks; });
  button.SetInteractable(false);
  auto* copiedButton = ui.GetScene().Copy(button.Owner()).Find<engine::Button>();
  ASSERT_NE(copiedButton, nullptr);
  // Settings such as being disabled are copied, while subscriptions are not.
  EXPECT_FALSE(copiedButton->Interactable());
  EXPECT_EQ(copiedButton->Clicked.Count(), 0u);
}

TEST(ToggleControl, ClicksFlipAndTheCheckmarkFollows) {
  uitest::UiScene ui;
  engine::Image& box = ui.Panel("Vibration", *ui.canvasObject, {0, 0}, {60, 60});
  engine::Image& check = ui.Panel("Check", box.Owner(), {0, 0}, {40, 40});
  auto& toggle = box.Owner().Add<engine::Toggle>();
  toggle.SetCheckmark(&check);
  std::vector<bool> changes;
  toggle.ValueChanged.Subscribe([&](bool on) { changes.push_back(on); });
  // Attaching the checkmark brings it in line with the toggle's off state at once, before any
  // click.
  EXPECT_FALSE(check.Enabled());
  EXPECT_TRUE(ui.driver.Click("Canvas/Vibration/Check")) << "the checkmark is part of the toggle";
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_TRUE(check.Enabled());
  EXPECT_TRUE(ui.driver.Click("Canvas/Vibration"));
  EXPECT_FALSE(toggle.IsOn());
  toggle.SetIsOnWithoutNotify(true);
  EXPECT_TRUE(check.Enabled());
  // Only the two clicks are recorded; the quiet change moved the checkmark without an event.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// A text field with its text and placeholder labels in the same place, so which of the two shows
// depends on the field's state.
struct FieldScene : uitest::UiScene {
  engine::TextField* field = nullptr;
  engine::Label* text = nullptr;
  engine::Label* placeholder = nullptr;
  std::vector<std::string> submitted;
  FieldScene() {
    engine::Image& back = Panel("Code", *canvasObject, {0, 0}, {500, 80}, {0.1f, 0.1f, 0.1f, 1});
    text = &LabelAt("Text", back.Owner(), {0, 0}, {480, 70}, "");
    placeholder = &LabelAt("Placeholder", back.Owner(), {0, 0}, {480, 70}, "ROOM CODE");
    field = &back.Owner().Add<engine::TextField>();
    field->SetTextLabel(text);
    field->SetPlaceholder(placeholder);
    field->Submitted.Subscribe([this](const std::string& s) { submitted.push_back(s); });
  }
};

TEST(TextFieldControl, APasteIntoALimitedAlphanumericFieldKeepsTheFirstLettersAndDigits) {
  FieldScene ui;
  ui.field->SetCharacterLimit(12);
  ui.field->SetContentType(engine::TextContent::Alphanumeric);
  // Filtering has to come before the limit. Cutting to 12 characters first would leave "AB-12
  // cd_34!", which holds only 8 letters and digits.
  engine::Clipboard::Current().SetText("AB-12 cd_34!EF56gh78");  // 20 characters, 16 letters and digits
  EXPECT_TRUE(ui.driver.Click("Canvas/Code"));
  EXPECT_TRUE(ui.field->IsFocused());
  // Focus also asks the input layer for text input, and losing it withdraws the request, as the
  // next test checks.
  EXPECT_TRUE(engine::Input::Current().TextInputWanted());
  ui.driver.PressChord(engine::Key::LeftCtrl, engine::Key::V);
  EXPECT_EQ(ui.field->Text(), "AB12cd34EF56");
  EXPECT_EQ(ui.text->Text(), "AB12cd34EF56");
  ui.driver.Type("ZZ");
  EXPECT_EQ(ui.field->Text(), "AB12cd34EF56") << "full";
}

TEST(TextFieldControl, TypingBackspaceEnterAndFocus) {
  FieldScene ui;
  EXPECT_TRUE(ui.placeholder->Enabled());
  ui.driver.Type("lost");  // not focused: nothing
  EXPECT_EQ(ui.field->Text(), "");
  ASSERT_TRUE(ui.driver.Click("Canvas/Code"));
  // Focus alone hides the placeholder, though the text is still empty.
  EXPECT_FALSE(ui.placeholder->Enabled());
  // C3 A9 is one character in two bytes. The line break arrives as typed text, so it is dropped
  // and does not submit; only the Enter key does that.
  ui.driver.Type("h\xC3\xA9llo\x01\n");
  EXPECT_EQ(ui.field->Text(), "h\xC3\xA9llo") << "control characters and breaks are dropped";
  // Four presses remove o, l, l and then the accented letter, leaving only h.
  ui.driver.PressKey(engine::Key::Backspace);
  ui.driver.PressKey(engine::Key::Backspace);
  ui.driver.PressKey(engine::Key::Backspace);
  ui.driver.PressKey(engine::Key::Backspace);
  EXPECT_EQ(ui.field->Text(), "h") << "the two-byte character goes whole";
  ui.driver.Type("abc");
  engine::Input& input = engine::Input::Current();
  input.Press(engine::Key::Backspace);
  ui.driver.RunFrames(1);
  // Two repeats within one frame both count. With the first press that makes three deletions,
  // taking "habc" to "h".
  input.Repeat(engine::Key::Backspace);
  input.Repeat(engine::Key::Backspace);
  ui.driver.RunFrames(1);
  input.Release(engine::Key::Backspace);
  ui.driver.RunFrames(1);
  EXPECT_EQ(ui.field->Text(), "h") << "a held Backspace repeats";
  ui.driver.RunFrames(1);
  ASSERT_NE(ui.field->Caret(), nullptr);
  // Enter hands over the text, then gives up the focus and the request for text input.
  ui.driver.PressKey(engine::Key::Enter);
  EXPECT_EQ(ui.submitted, std::vector<std::string>{"h"});
  EXPECT_FALSE(ui.field->IsFocused());
  EXPECT_FALSE(engine::Input::Current().TextInputWanted());
  // A press elsewhere takes the focus away.
  ASSERT_TRUE(ui.driver.Click("Canvas/Code"));
  // The corner of the screen is well outside the field, which sits in the middle.
  ui.driver.ClickAt({10, 10});
  EXPECT_FALSE(ui.field->IsFocused());
  // A field that cannot be used never takes the focus.
  ui.field->SetInteractable(false);
  ui.driver.ClickAt(ui.driver.CenterOf("Canvas/Code"));
  EXPECT_FALSE(ui.field->IsFocused());
}

TEST(TextFieldControl, SetTextIsFilteredAndLimited) {
  FieldScene ui;
  std::vector<std::string> changes;
  ui.field->ValueChanged.Subscribe([&](const std::string& s) { changes.push_back(s); });
  ui.field->SetCharacterLimit(3);
  // Four bullets of three bytes each with a stray FF among them. The limit of 3 keeps three whole
  // bullets, which is nine bytes.
  ui.field->SetText("\xE2\x80\xA2\xE2\x80\xA2\xFF\xE2\x80\xA2\xE2\x80\xA2");
  EXPECT_EQ(ui.field->Text(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2") << "counted in characters; bad bytes dropped";
  ui.field->SetTextWithoutNotify("ab");
  EXPECT_EQ(changes.size(), 1u);
  // Lowering the limit trims text that is already there, without waiting for the next edit.
  ui.field->SetCharacterLimit(1);
  EXPECT_EQ(ui.field->Text(), "a");
}

}  // namespace
