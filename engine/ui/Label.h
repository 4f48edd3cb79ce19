#pragma once
// Text in its object's rectangle: the interface font at a size in canvas units, regular or
// bold, a colour, one of nine alignments, line breaks ("\n"), word wrap to the rectangle's
// width (a word longer than a line breaks between characters), an optional outline, and the
// <b> and <color=#RRGGBB[AA]> tags (TextMarkup.h). Nothing is drawn outside the rectangle.
// A label can also set its lines as a two-column table (names flush left, values flush right).
//
// Layout is cached: glyphs are looked up and placed again only when the text, its style, the
// rectangle's size, the pixel density or the atlas changed; drawing an unchanged label only
// copies its quads. Labels take no pointers unless made hit targets.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/UiDrawList.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiVisual.h"

namespace engine {

class UiGlyphAtlas;

enum class TextAlignment : std::uint8_t {
  TopLeft, TopCenter, TopRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  BottomLeft, BottomCenter, BottomRight
};

class Label : public UiVisual {
 public:
  Label();

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  float FontSize() const { return fontSize_; }
  // Clamped to 1..300 units; non-finite values are ignored.
  void SetFontSize(float size);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  TextAlignment Alignment() const { return alignment_; }
  void SetAlignment(TextAlignment alignment);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  bool RichText() const { return richText_; }
  void SetRichText(bool rich);
  // A table of names and values: each line's last word stands flush with the rectangle's right
  // edge and the rest of the line flush with its left edge, whatever the horizontal alignment
  // (the vertical one still holds). A line without a space is all name. Off by default.
  bool ValueColumn() const { return valueColumn_; }
  void SetValueColumn(bool on);
  // An outline of `width` canvas units around every glyph (0 turns it off).
  void SetOutline(const Color& color, float width);
  float OutlineWidth() const { return outlineWidth_; }
  Color OutlineColor() const { return outlineColor_; }

  void BuildGeometry(UiMeshBuilder& mesh, const UiDrawContext& context) override;
  std::unique_ptr<Component> Clone() const override;

  // After the last layout: how many times the label was laid out, its line count, and where a
  // caret after the last character stands (canvas units from the rectangle's bottom-left:
  // x, the bottom of the line, and its height).
  std::uint64_t LayoutCount() const { return layouts_; }
  int LineCount() const { return lineCount_; }
  Vec3 CaretAfterText() const { return caret_; }
  // After the last layout: whether the text needs more room than its rectangle (its block is
  // taller or a line wider than the rectangle, or wrapping had to break a word between
  // characters), and the block's size in pixels of that layout.
  bool Overflows() const { return overflows_; }
  Vec2 TextBlockPixels() const { return textBlock_; }
  // Lays the text out for the current rectangle now (drawing does it when needed).
  void UpdateLayout(float pixelDensity);

 private:
  struct Quad {
    Vec2 min, max;  // pixels from the rectangle's bottom-left
    Vec2 uvMin, uvMax;
    std::uint32_t texture = 0;
    Color color;
    bool tagged = false;  // coloured by a tag (else by the label's colour)
  };
  void Layout(UiGlyphAtlas& atlas, int pixelSize, Vec2 rectPixels);
  void Relayout(UiGlyphAtlas& atlas, float pixelDensity);
  // What the drawn vertices of a screen label depend on beyond the layout.
  struct VertexKey {
    Vec2 origin{0.0f}, clipMin{0.0f}, clipMax{0.0f};
    Color base, tint, outline;
    float alpha = -1.0f, outlineWidth = 0.0f;
    std::uint64_t layouts = 0;
    bool operator==(const VertexKey&) const = default;
  };
  struct Run {
    std::uint32_t texture = 0;
    std::size_t firstQuad = 0, quadCount = 0;
  };
  void Dirty() { dirty_ = true; }

  std::string text_;
  float fontSize_ = 32.0f;
  bool bold_ = false;
  TextAlignment alignment_ = TextAlignment::MiddleCenter;
  bool wordWrap_ = true;
  bool richText_ = true;
  bool valueColumn_ = false;
  Color outlineColor_ = Color::Black();
  float outlineWidth_ = 0.0f;

  bool dirty_ = true;
  int laidPixelSize_ = 0;
  Vec2 laidRect_{-1.0f};
  float laidDensity_ = 0.0f;
  std::uint64_t laidGeneration_ = 0;
  std::vector<Quad> quads_;
  VertexKey vertexKey_;
  std::vector<UiVertex> vertices_;  // screen pixels, four per quad
  std::vector<Run> runs_;
  std::uint64_t layouts_ = 0;
  int lineCount_ = 0;
  Vec3 caret_{0.0f};
  Vec2 textBlock_{0.0f};
  bool overflows_ = false;
};

}  // namespace engine
