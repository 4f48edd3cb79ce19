#pragma once
// Text drawn in the world in the user-interface font (DejaVu Sans through UiGlyphAtlas), for
// name plates and floating labels. The glyphs lie in the object's x–y plane (x right, y up),
// read from the side its forward (+z) points away from: turn the object as the camera is
// turned and the text faces the camera. One font pixel is CharacterSize / 10 world units
// before the object's scale, and glyphs are rasterised at FontSize pixels (0 means 16).
// Anchor places the text block's corner, edge or centre at the object's origin; Alignment
// lines the lines up inside the block. Lines break at '\n'.
//
// The layout is kept and rebuilt only when the text, its sizes, weight, anchor or alignment
// change (or the atlas starts afresh), so unchanged text costs no allocation per frame.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace engine {

class UiMeshBuilder;

enum class TextAnchor : std::uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

enum class TextLineAlignment : std::uint8_t { Left, Center, Right };

class TextMesh : public Component {
 public:
  static constexpr int DefaultFontSize = 16;

  void OnWake() override;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size);
  float CharacterSize() const { return characterSize_; }
  void SetCharacterSize(float size);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  TextAnchor Anchor() const { return anchor_; }
  void SetAnchor(TextAnchor anchor);
  TextLineAlignment Alignment() const { return alignment_; }
  void SetAlignment(TextLineAlignment alignment);
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  // Extra space between lines, in lines (1 is the font's own line height).
  float LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing);

  // The laid-out block in the object's units (before its transform); empty text is zero size.
  Vec2 BlockMin();
  Vec2 BlockMax();
  // Glyph quads of the current layout (spaces have none).
  std::size_t GlyphCount();
  // Times the layout was built (for tests of the cache).
  std::uint64_t LayoutBuilds() const { return layoutBuilds_; }

  // Appends the text as world-space quads to the builder's draw list.
  void BuildGeometry(UiMeshBuilder& builder);

 private:
  struct GlyphQuad {
    Vec2 min, max, uvMin, uvMax;
    std::uint32_t texture = 0;
  };
  void MarkDirty() { dirty_ = true; }
  void Layout();

  std::string text_;
  int fontSize_ = 0;
  float characterSize_ = 1.0f;
  bool bold_ = false;
  TextAnchor anchor_ = TextAnchor::UpperLeft;
  TextLineAlignment alignment_ = TextLineAlignment::Left;
  Color color_ = Color::White();
  float lineSpacing_ = 1.0f;

  bool dirty_ = true;
  std::uint64_t atlasGeneration_ = 0;
  std::uint64_t layoutBuilds_ = 0;
  std::vector<GlyphQuad> quads_;
  std::vector<float> lineWidths_;
  Vec2 blockMin_{0.0f}, blockMax_{0.0f};
};

}  // namespace engine
