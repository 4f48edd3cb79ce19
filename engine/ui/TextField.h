#pragma once
// A one-line text entry. A press gives it the keyboard focus (UiEventSystem): the system's text
// input starts (the on-screen keyboard on phones), typed characters are appended, Backspace
// removes the last one (also when held), Ctrl+V pastes, Ctrl+C copies and Ctrl+X cuts the
// whole text (Clipboard), Enter raises Submitted and lets the focus go, Escape lets it go.
// A press anywhere else lets it go too. Every insertion is filtered (control characters and
// line breaks never; with Alphanumeric only ASCII letters and digits) and cut to the character
// limit (0: none), counted in characters.
//
// It shows its text in the text label, or the placeholder label while the text is empty; a
// blinking caret follows the text while focused.
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Label;
class Image;

enum class TextContent : std::uint8_t { Standard, Alphanumeric };

class TextField : public UiControl, public KeyboardHandler {
 public:
  Event<const std::string&> ValueChanged;
  Event<const std::string&> Submitted;

  void OnWake() override;
  void OnFrame() override;
  void OnDisabled() override;

  const std::string& Text() const { return text_; }
  // Filtered and cut to the limit like typing; raises ValueChanged when it changed.
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);
  int CharacterLimit() const { return limit_; }
  // Negative counts as 0 (no limit); a shorter limit cuts the current text.
  void SetCharacterLimit(int limit);
  TextContent ContentType() const { return content_; }
  void SetContentType(TextContent content);
  void SetTextLabel(Label* label);
  void SetPlaceholder(Label* label);
  Label* TextLabel() const { return textLabel_.Get(); }
  Image* Caret() const { return caret_.Get(); }

  bool IsFocused() const { return focused_; }
  // Takes or gives up the keyboard focus through the world's event system.
  void Focus();
  void Blur();

  // Appends `text` as if typed or pasted: filtered, cut to the limit.
  void Insert(std::string_view text);
  void DeleteLast();

  void OnFocusChanged(bool focused) override;
  void OnKeyboardFrame() override;

  std::unique_ptr<Component> Clone() const override;
  void RemapRefs(const EntityCopyMap& map) override;

 private:
  std::string Filtered(std::string_view text, std::size_t room) const;
  void Store(std::string text, bool notify);
  void Refresh();

  std::string text_;
  int limit_ = 0;
  TextContent content_ = TextContent::Standard;
  Ref<Label> textLabel_;
  Ref<Label> placeholder_;
  Ref<Image> caret_;
  bool focused_ = false;
  double focusTime_ = 0.0;
};

}  // namespace engine
