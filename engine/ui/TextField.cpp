/*
 * Keeps a filtered UTF-8 string, edits it from the keyboard while focused and shows it through a
 * label, a placeholder and a caret. Text from typing, pasting and the setters passes through
 * Filtered, and edits end in Store, which refreshes the labels before it notifies. Focus is
 * requested from the event system, and focused_ changes only when OnFocusChanged reports back.
 * OnKeyboardFrame handles the keys, while OnFrame creates, blinks and places the caret.
 */
#include "engine/ui/TextField.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/EntityCopyMap.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Clipboard.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextMarkup.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

bool Allowed(char32_t c, TextContent content) {
  if (content == TextContent::Alphanumeric) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  }
  // Turns away both ranges of control characters, DEL, and the Unicode line and paragraph
  // separators.
  return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0x2028 && c != 0x2029;
}

}  // namespace

void TextField::OnWake() {
  UiControl::OnWake();
  Refresh();
}

void TextField::OnDisabled() {
  UiControl::OnDisabled();
  Blur();
}

// `room` counts only while a limit is set; with limit_ at 0 it is ignored. Rejected characters use
// up no room, so "a\nbcd" with room for 3 gives "abc". U+FFFD is dropped because the decoder
// yields it for malformed bytes, which also drops one that was really in the text.
std::string TextField::Filtered(std::string_view text, std::size_t room) const {
  std::string out;
  std::size_t taken = 0;
  for (char32_t c : DecodeUtf8(text)) {
    if (limit_ > 0 && taken >= room) break;
    if (c == 0xFFFD || !Allowed(c, content_)) continue;
    AppendUtf8(out, c);
    ++taken;
  }
  return out;
}

void TextField::Store(std::string text, bool notify) {
  if (text == text_) return;
  text_ = std::move(text);
  Refresh();
  if (notify) ValueChanged.Invoke(text_);
}

void TextField::SetText(std::string_view text) { Store(Filtered(text, std::size_t(limit_)), true); }

void TextField::SetTextWithoutNotify(std::string_view text) { Store(Filtered(text, std::size_t(limit_)), false); }

void TextField::SetCharacterLimit(int limit) {
  limit_ = std::max(limit, 0);
  if (limit_ > 0 && CountCodepoints(text_) > std::size_t(limit_)) Store(Filtered(text_, std::size_t(limit_)), true);
}

void TextField::SetContentType(TextContent content) {
  content_ = content;
  Store(Filtered(text_, std::size_t(limit_)), true);
}

void TextField::SetTextLabel(Label* label) {
  textLabel_ = label;
  if (label) label->SetRichText(false);  // what the player types is shown as typed
  Refresh();
}

void TextField::SetPlaceholder(Label* label) {
  placeholder_ = label;
  Refresh();
}

void TextField::Insert(std::string_view text) {
  const std::size_t used = CountCodepoints(text_);
  if (limit_ > 0 && used >= std::size_t(limit_)) return;
  // The return above keeps this unsigned subtraction from wrapping when the text is already full.
  // A limit of 5 with 3 characters used leaves room for 2.
  const std::string added = Filtered(text, limit_ > 0 ? std::size_t(limit_) - used : 0);
  if (!added.empty()) Store(text_ + added, true);
}

void TextField::DeleteLast() {
  if (text_.empty()) return;
  // Steps back over UTF-8 continuation bytes to the lead byte, so a whole code point goes. In "aé"
  // (3 bytes) the cut starts at 2, moves to 1 and leaves "a".
  std::size_t cut = text_.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  Store(text_.substr(0, cut), true);
}

void TextField::Focus() {
  if (UiEventSystem* events = UiEventSystem::Current(); events && IsInteractable()) events->SetFocus(this);
}

void TextField::Blur() {
  UiEventSystem* events = UiEventSystem::Current();
  // The check keeps a field that is disabled while unfocused from taking the focus away from
  // another one.
  if (events && events->Focused() == this) events->ClearFocus();
}

void TextField::OnFocusChanged(bool focused) {
  focused_ = focused;
  // The blink is timed from here, so the caret starts its visible phase whenever the focus
  // arrives.
  focusTime_ = GetScene().GetWorld().GetTime().UnscaledTime();
  Refresh();
}

void TextField::OnKeyboardFrame() {
  if (!IsInteractable()) {
    Blur();
    return;
  }
  const Input& input = GetScene().GetWorld().Slot<Input>();
  // The pressed-this-frame checks also catch a Ctrl that went down and up again within one frame.
  const bool ctrl = input.IsHeld(Key::LeftCtrl) || input.IsHeld(Key::RightCtrl) ||
                    input.WasPressedThisFrame(Key::LeftCtrl) || input.WasPressedThisFrame(Key::RightCtrl);
  // Text that arrives with Ctrl is ignored, so a shortcut does not also type its letter.
  if (!input.TextThisFrame().empty() && !ctrl) Insert(input.TextThisFrame());
  const int backspaces = (input.WasPressedThisFrame(Key::Backspace) ? 1 : 0) + input.RepeatsThisFrame(Key::Backspace);
  for (int i = 0; i < backspaces; ++i) DeleteLast();
  if (ctrl && input.WasPressedThisFrame(Key::V)) Insert(Clipboard::Current().GetText());
  if (ctrl && (input.WasPressedThisFrame(Key::C) || input.WasPressedThisFrame(Key::X))) {
    Clipboard::Current().SetText(text_);
    if (input.WasPressedThisFrame(Key::X)) Store(std::string(), true);
  }
  if (input.WasPressedThisFrame(Key::Enter)) {
    // The copy stays intact if a handler changes the text. Blurring comes before the event, so a
    // handler that calls Focus again does not have that undone here.
    const std::string submitted = text_;
    Blur();
    Submitted.Invoke(submitted);
    return;
  }
  if (input.WasPressedThisFrame(Key::Escape)) Blur();
}

void TextField::Refresh() {
  if (Label* label = textLabel_.Get()) label->SetText(text_);
  if (Label* placeholder = placeholder_.Get()) placeholder->SetEnabled(text_.empty() && !focused_);
}

void TextField::OnFrame() {
  Label* label = textLabel_.Get();
  if (!label) return;
  Image* caret = caret_.Get();
  if (!caret) {
    // Made on the first frame that has a label, as the label's child, so that the position set
    // below is relative to the label's rectangle.
    Entity& object = GetScene().CreateEntity("Caret", &label->GetTransform());
    caret = &object.Add<Image>();
    caret->SetHitTarget(false);
    caret_ = caret;
  }
  const double since = GetScene().GetWorld().GetTime().UnscaledTime() - focusTime_;
  // Shown for the first 0.55 of each second: 2.3 s after focusing it is visible, at 2.7 s it is
  // hidden.
  const bool visible = focused_ && std::fmod(since, 1.0) < 0.55;
  caret->SetEnabled(visible);
  if (!focused_) return;
  const Canvas* canvas = label->Owner().FindInParents<Canvas>();
  const float density = canvas ? canvas->PixelDensity() : 1.0f;
  // Key input ran earlier in the frame and may have changed the text, so the layout is brought up
  // to date before the caret position is read from it.
  label->UpdateLayout(density);
  const Vec3 at = label->CaretAfterText();
  const float size = std::max(label->FontSize(), 1.0f);
  UiRect& rect = caret->Rect();
  rect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
  rect.SetPivot({0.0f, 0.0f});
  // The z component carries the caret's height; without one, 1.2 times the font size stands in,
  // which is 24 for size 20.
  const float height = at.z > 0.0f ? at.z : size * 1.2f;
  rect.SetSizeDelta({std::max(2.0f, size * 0.08f), height});
  rect.SetAnchoredPosition({at.x + 1.0f, at.y});
  caret->SetColor(label->GetColor());
}

std::unique_ptr<Component> TextField::Clone() const {
  auto copy = std::make_unique<TextField>();
  CopyControlTo(*copy);
  copy->text_ = text_;
  copy->limit_ = limit_;
  copy->content_ = content_;
  copy->textLabel_ = textLabel_;
  copy->placeholder_ = placeholder_;
  // Copied so that, after RemapRefs, the new field uses its own caret and OnFrame does not create
  // a second. The focus state is left out, so a copy starts unfocused.
  copy->caret_ = caret_;
  return copy;
}

void TextField::RemapRefs(const EntityCopyMap& map) {
  UiControl::RemapRefs(map);
  textLabel_ = map.Remap(textLabel_);
  placeholder_ = map.Remap(placeholder_);
  caret_ = map.Remap(caret_);
}

}  // namespace engine
