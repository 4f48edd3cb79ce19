/*
 * Follows text from raw bytes to drawn quads. Markup parsing and UTF-8 decoding are tested as
 * plain function calls, while the label tests put a label in a UiScene and either call
 * UpdateLayout for line counts or build the whole draw list and measure its vertices. The glyph
 * atlas and UI system are reached through Current(), so a scene has to exist before they are used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <string>

#include "engine/render/UiDrawList.h"
#include "engine/ui/TextMarkup.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestScene.h"

namespace {

// Drops the styling and encodes the code points back to UTF-8, so a parse result can be compared
// with a literal.
std::string Plain(const std::vector<engine::StyledChar>& chars) {
  std::string out;
  for (const auto& c : chars) engine::AppendUtf8(out, c.codepoint);
  return out;
}

TEST(TextMarkup, TagsStyleAndMalformedTagsStayText) {
  // The same vector goes into every parse below without being cleared, so the expectations also
  // require ParseMarkup to replace earlier contents.
  std::vector<engine::StyledChar> chars;
  const engine::Color ink{0.9f, 0.9f, 0.9f, 1};
  engine::ParseMarkup("a<b>b</b><color=#FF0000>c</color><color=#00FF0080>d</color>", true, false, ink, chars);
  ASSERT_EQ(Plain(chars), "abcd");
  EXPECT_FALSE(chars[0].bold);
  EXPECT_TRUE(chars[1].bold);
  EXPECT_EQ(chars[2].color, (engine::Color{1, 0, 0, 1}));
  // Eight hex digits carry alpha in the last two: 80 is 128, or about 0.502. The six-digit form
  // above gives alpha 1.
  EXPECT_NEAR(chars[3].color.a, 128.0f / 255.0f, 1e-4f);
  EXPECT_EQ(chars[0].color, ink);

  // Each entry fails for its own reason: a missing '>', a closing tag with nothing open, five
  // digits, a colour name, non-hex digits, an unsupported tag. The text must come back whole, with
  // no characters swallowed.
  const char* malformed[] = {"<b", "</b>", "<color=#12345>x", "<color=red>x", "<color=#GG0000>x", "</color>",
                             "<i>x</i>", "<color=#FF0000", "<<b>>"};
  for (const char* text : malformed) {
    engine::ParseMarkup(text, true, false, ink, chars);
    std::string plain = Plain(chars);
    std::string expected = text;
    if (std::string(text) == "<<b>>") expected = "<>";  // the inner tag is a real one
    EXPECT_EQ(plain, expected) << text;
  }
  engine::ParseMarkup("<b>x</b>", false, false, ink, chars);
  EXPECT_EQ(Plain(chars), "<b>x</b>") << "rich text off";
}

TEST(TextMarkup, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    // A hex escape takes as many hex digits as follow it, and 'b' is one, so the literal "a\x80"
    // "b" has to be split in two.
    std::string bytes;
    // One U+FFFD is expected for each rejected byte, not one per broken sequence: the cut-off E2
    // 80 gives two.
    std::u32string expected;
  } cases[] = {
      {"ok", U"ok"},
      {"\xE2\x80\xA2", U"\u2022"},
      {"\xFF", U"\uFFFD"},
      {"a\x80" "b", U"a\uFFFDb"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},               // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},     // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x80", U"\uFFFD\uFFFD"},               // cut off
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::DecodeUtf8(c.bytes), c.expected) << c.bytes;
}

TEST(LabelFont, EverySpecialGlyphComesFromTheFont) {
  uitest::UiScene ui;
  engine::UiGlyphAtlas& atlas = engine::UiGlyphAtlas::Current();
  // Stops here if the fonts did not load; otherwise every glyph check below would fail and hide
  // the cause.
  ASSERT_TRUE(atlas.FontsReady());
  for (char32_t c : std::u32string(U"•—–›…·●≫↓◯")) {
    EXPECT_TRUE(atlas.HasGlyph(false, c)) << std::hex << std::uint32_t(c);
    EXPECT_TRUE(atlas.HasGlyph(true, c)) << std::hex << std::uint32_t(c);
  }
}

TEST(LabelFont, AMissingOrCorruptFontLogsOneErrorAndDrawsNothing) {
  // One path cannot be opened, the other can be read but holds the process's command line instead
  // of a font. Both must end the same way.
  for (const char* file : {"/nonexistent/font.ttf", "/proc/self/cmdline"}) {
    uitest::UiScene ui;
    int errors = 0;
    std::string message;
    // Subscribed before the font files change, so an error raised at any point from there on is
    // counted.
    ui.world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error) ++errors, message = text;
    });
    engine::UiGlyphAtlas::Current().SetFontFiles(file, file);
    ui.LabelAt("A", *ui.canvasObject, {0, 0}, {400, 100}, "HELLO");
    ui.LabelAt("B", *ui.canvasObject, {0, 200}, {400, 100}, "AGAIN");
    engine::UiDrawList list;
    // Two labels over three builds give many chances to report the failure again, and the same bad
    // file is set for both fonts, yet one error is allowed.
    for (int i = 0; i < 3; ++i) engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
    EXPECT_EQ(errors, 1) << file;
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_EQ(list.vertices.size(), 0u);
  }
}

// Every vertex a label emits lies inside its rectangle (screen pixels, with rounding slack).
void ExpectInside(const engine::UiDrawList& list, const engine::UiBox& box, const std::string& what) {
  // An ASSERT leaves only this helper, so a bad list is reported once, at its first stray vertex,
  // and the calling test goes on to its next round.
  for (const engine::UiVertex& v : list.vertices) {
    ASSERT_TRUE(v.x >= box.x - 0.01f && v.x <= box.x + box.width + 0.01f && v.y >= box.y - 0.01f &&
                v.y <= box.y + box.height + 0.01f)
        << what << ": vertex (" << v.x << ", " << v.y << ") outside " << box.x << "," << box.y << " "
        << box.width << "x" << box.height;
  }
}

TEST(LabelLayout, RandomTextAndTagsNeverCrashOrLeaveTheRect) {
  uitest::UiScene ui(1280, 720);
  engine::Label& label = ui.LabelAt("L", *ui.canvasObject, {13, -7}, {333, 91}, "");
  label.SetOutline(engine::Color::Black(), 2.0f);
  // The seed is fixed and the standard defines this generator's sequence, so the round number in a
  // failure message is enough to replay it.
  std::mt19937 random(1234);
  const std::string pieces[] = {"<b>", "</b>", "<color=#FF00FF>", "</color>", "<color=#", "<", ">", "\n", " ",
                                "WORD", "•", "—", "\xFF", "\xE2\x80", "\xF0\x9F\x98\x80", "\t", "\x01", "…"};
  engine::UiDrawList list;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int parts = int(random() % 40);
    for (int p = 0; p < parts; ++p) {
      // About a quarter of the parts are one arbitrary byte, zero included; the others are whole
      // or broken tags, separators and UTF-8 fragments. With zero parts the text is empty.
      if (random() % 4 == 0) {
        text.push_back(char(random() % 256));
      } else {
        text += pieces[random() % std::size(pieces)];
      }
    }
    label.SetText(text);
    // Sizes run from 4 to 123, so some glyphs are taller than the 91-unit rectangle and have to be
    // cut or left out.
    label.SetFontSize(float(4 + random() % 120));
    label.SetAlignment(static_cast<engine::TextAlignment>(random() % 9));
    label.SetWordWrap(random() % 2 == 0);
    engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
    ExpectInside(list, label.Rect().ScreenBox(), "round " + std::to_string(round));
  }
}

TEST(LabelLayout, WrapsToTheWidthAndBreaksLines) {
  uitest::UiScene ui;
  engine::Label& label = ui.LabelAt("L", *ui.canvasObject, {0, 0}, {300, 400}, "ONE TWO THREE FOUR FIVE SIX");
  label.SetFontSize(40);
  label.UpdateLayout(1.0f);
  EXPECT_GE(label.LineCount(), 3);
  // With wrapping off only explicit newlines break lines, which is why the six words fall to one
  // line and "A\nB\nC" still makes three.
  label.SetWordWrap(false);
  label.UpdateLayout(1.0f);
  EXPECT_EQ(label.LineCount(), 1);
  label.SetText("A\nB\nC");
  label.UpdateLayout(1.0f);
  EXPECT_EQ(label.LineCount(), 3);
}

// The drawn glyphs' left and right edges, in screen pixels.
std::pair<float, float> DrawnSpan(uitest::UiScene& ui) {
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // Measures everything the scene draws, so the label must be the only visible widget. If nothing
  // is drawn the result is (1e9, -1e9), with left greater than right.
  float left = 1e9f, right = -1e9f;
  for (const engine::UiVertex& v : list.vertices) left = std::min(left, v.x), right = std::max(right, v.x);
  return {left, right};
}

// A score table: names start at the left edge and values end at the right edge, line after
// line, whatever the horizontal alignment; a name-only line stays left; a line that cannot fit
// both columns reports the overflow.
TEST(LabelLayout, AValueColumnSetsNamesFlushLeftAndValuesFlushRight) {
  uitest::UiScene ui;
  engine::Label& label = ui.LabelAt("L", *ui.canvasObject, {0, 0}, {400, 60}, "");
  label.SetFontSize(32);
  label.SetWordWrap(false);
  label.SetValueColumn(true);
  const engine::UiBox box = label.Rect().ScreenBox();
  for (const auto alignment : {engine::TextAlignment::MiddleCenter, engine::TextAlignment::MiddleLeft}) {
    label.SetAlignment(alignment);
    for (const char* line : {"P1 YOU      1", "P2      10", "P4      0"}) {
      label.SetText(line);
      const auto [left, right] = DrawnSpan(ui);
      // Four pixels leave room for the blank margin beside a glyph's ink. The check against
      // running past the right edge allows only 0.01.
      EXPECT_NEAR(left, box.x, 4.0f) << line;
      EXPECT_NEAR(right, box.x + box.width, 4.0f) << line;
      EXPECT_LE(right, box.x + box.width + 0.01f) << line;
      EXPECT_FALSE(label.Overflows()) << line;
      // The caret is compared with the width alone, without box.x, because it is measured within
      // the label and not on the screen.
      EXPECT_LE(label.CaretAfterText().x, box.width + 0.5f) << line;
    }
    label.SetText("P3");
    EXPECT_NEAR(DrawnSpan(ui).first, box.x, 4.0f) << "a name alone";
  }
  label.SetText("A\nB 1\nC");
  label.UpdateLayout(1.0f);
  EXPECT_EQ(label.LineCount(), 3);

  label.SetText("A RATHER LONG NAME FOR THIS      12345");
  label.UpdateLayout(1.0f);
  EXPECT_TRUE(label.Overflows());
  label.SetValueColumn(false);
  label.SetAlignment(engine::TextAlignment::MiddleCenter);
  label.SetText("P2      0");
  EXPECT_GT(DrawnSpan(ui).first, box.x + 50.0f) << "off, the line is centred as before";
}

TEST(LabelLayout, UnchangedTextIsNotLaidOutAgain) {
  uitest::UiScene ui;
  engine::Label& label = ui.LabelAt("L", *ui.canvasObject, {0, 0}, {300, 100}, "SAME");
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // The first build has done the layout and filled the atlas. Repeated builds, a colour change and
  // setting equal text must leave both counters alone; only different text adds a layout, and
  // exactly one.
  const auto layouts = label.LayoutCount();
  const auto glyphs = engine::UiGlyphAtlas::Current().RasterisedGlyphs();
  for (int i = 0; i < 10; ++i) engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  label.SetColor({1, 0, 0, 1});
  label.SetText("SAME");
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  EXPECT_EQ(label.LayoutCount(), layouts);
  EXPECT_EQ(engine::UiGlyphAtlas::Current().RasterisedGlyphs(), glyphs);
  label.SetText("OTHER");
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  EXPECT_EQ(label.LayoutCount(), layouts + 1);
}

TEST(LabelLayout, GlyphsAreRasterisedAtTheDevicePixelSize) {
  uitest::UiScene ui(3840, 2160);  // scale 2
  engine::Label& label = ui.LabelAt("L", *ui.canvasObject, {0, 0}, {600, 200}, "H");
  label.SetFontSize(50);
  engine::UiDrawList list;
  engine::UiSystem::Current().BuildDrawList(ui.GetScene(), list);
  // One letter is one quad of four vertices. Vertices 0 and 2 are opposite corners, so their y
  // difference is the glyph's height.
  ASSERT_EQ(list.vertices.size(), 4u);
  const float height = list.vertices[2].y - list.vertices[0].y;
  // Cap height of DejaVu Sans is 0.73 em: 100-pixel glyphs on screen.
  EXPECT_NEAR(height, 73.0f, 2.0f);
  // Corners land on whole pixels.
  EXPECT_EQ(list.vertices[0].x, std::round(list.vertices[0].x));
  EXPECT_EQ(list.vertices[0].y, std::round(list.vertices[0].y));
}

}  // namespace
