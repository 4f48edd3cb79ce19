/*
 * Lays text out as glyph quads in the object's local plane and hands them to a mesh builder with
 * the object's transform. Setters that affect the layout only mark it dirty; Layout does the work
 * when BuildGeometry or one of the measuring methods next needs it. It first places glyphs in font
 * pixels from the block's top left, then, once the line widths are known, shifts them for anchor
 * and alignment and scales them to object units.
 */
#include "engine/ui/TextMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/render/RenderFrame.h"
#include "engine/ui/TextMarkup.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiMeshBuilder.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void TextMesh::OnWake() { UiSystem::Current().EnsureInstalled(); }

void TextMesh::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  MarkDirty();
}

void TextMesh::SetFontSize(int size) {
  // 0 stays allowed because Layout reads it as DefaultFontSize.
  size = std::clamp(size, 0, UiGlyphAtlas::MaxPixelSize);
  if (size == fontSize_) return;
  fontSize_ = size;
  MarkDirty();
}

void TextMesh::SetCharacterSize(float size) {
  if (!std::isfinite(size) || size < 0.0f || size == characterSize_) return;
  characterSize_ = size;
  MarkDirty();
}

void TextMesh::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  MarkDirty();
}

void TextMesh::SetAnchor(TextAnchor anchor) {
  if (anchor == anchor_) return;
  anchor_ = anchor;
  MarkDirty();
}

void TextMesh::SetAlignment(TextLineAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  MarkDirty();
}

void TextMesh::SetLineSpacing(float spacing) {
  if (!std::isfinite(spacing) || spacing == lineSpacing_) return;
  lineSpacing_ = spacing;
  MarkDirty();
}

Vec2 TextMesh::BlockMin() {
  Layout();
  return blockMin_;
}

Vec2 TextMesh::BlockMax() {
  Layout();
  return blockMax_;
}

std::size_t TextMesh::GlyphCount() {
  Layout();
  return quads_.size();
}

void TextMesh::Layout() {
  UiGlyphAtlas& atlas = UiGlyphAtlas::Current();
  // Quads hold texture ids and coordinates from the atlas, so a new atlas generation makes them
  // stale even when no setter was called.
  if (!dirty_ && atlasGeneration_ == atlas.Generation()) return;
  dirty_ = false;
  ++layoutBuilds_;
  quads_.clear();
  lineWidths_.clear();
  blockMin_ = blockMax_ = Vec2(0.0f);
  const int pixels = fontSize_ > 0 ? fontSize_ : DefaultFontSize;
  // A character size of 1 gives 0.1 units per pixel, so 16 pixels span 1.6 units.
  const float unit = characterSize_ / 10.0f;  // world units per font pixel
  if (text_.empty() || !atlas.FontsReady()) {
    atlasGeneration_ = atlas.Generation();
    return;
  }
  const UiFaceMetrics metrics = atlas.Metrics(bold_, pixels);
  const float lineStep = metrics.lineHeight * lineSpacing_;

  // Pen positions in pixels, first baseline at y = -ascent (the block's top at 0).
  float penX = 0.0f;
  float baseline = -metrics.ascent;
  int previous = -1;
  auto endLine = [&] {
    lineWidths_.push_back(penX);
  };
  std::vector<std::size_t> lineOfQuad;
  for (char32_t c : DecodeUtf8(text_)) {
    if (c == U'\n') {
      endLine();
      penX = 0.0f;
      baseline -= lineStep;
      // No kerning is applied across a line break.
      previous = -1;
      continue;
    }
    if (c == U'\r') continue;
    const UiGlyph* glyph = atlas.Glyph(bold_, pixels, c);
    // A character without a glyph takes no space, and its neighbours are kerned as if it were
    // absent.
    if (!glyph) continue;
    if (previous >= 0) penX += atlas.Kerning(bold_, pixels, previous, glyph->index);
    previous = glyph->index;
    // Glyphs with nothing to draw, such as spaces, get no quad but still advance the pen below.
    if (glyph->texture != 0 && glyph->width > 0 && glyph->height > 0) {
      GlyphQuad quad;
      quad.min = Vec2(penX + float(glyph->left), baseline + float(glyph->top - glyph->height));
      quad.max = Vec2(quad.min.x + float(glyph->width), baseline + float(glyph->top));
      quad.uvMin = glyph->uvMin;
      quad.uvMax = glyph->uvMax;
      quad.texture = glyph->texture;
      quads_.push_back(quad);
      // lineWidths_ holds only finished lines here, so its size is the index of the current one.
      lineOfQuad.push_back(lineWidths_.size());
    }
    penX += glyph->advance;
  }
  // Closes the last line, which has no '\n' of its own. It also guarantees at least one width,
  // which max_element and the size() - 1 below rely on.
  endLine();
  // Glyph rasterising may have started the atlas afresh; the layout holds the latest pages.
  atlasGeneration_ = atlas.Generation();

  const float width = *std::max_element(lineWidths_.begin(), lineWidths_.end());
  const float height = metrics.ascent + metrics.descent + lineStep * float(lineWidths_.size() - 1);
  // Depends on TextAnchor listing its values row by row, three to a row: MiddleRight is 5, so
  // column 2 and row 1, giving left = -width and top = height / 2.
  const int column = static_cast<int>(anchor_) % 3;
  const int row = static_cast<int>(anchor_) / 3;
  const float left = column == 0 ? 0.0f : column == 1 ? -width * 0.5f : -width;
  const float top = row == 0 ? 0.0f : row == 1 ? height * 0.5f : height;
  for (std::size_t q = 0; q < quads_.size(); ++q) {
    // In a block 100 wide, a line of 60 has a slack of 40: centred it moves by 20, right-aligned
    // by 40.
    const float slack = width - lineWidths_[lineOfQuad[q]];
    const float shift = alignment_ == TextLineAlignment::Left ? 0.0f : alignment_ == TextLineAlignment::Center ? slack * 0.5f : slack;
    const Vec2 offset(left + shift, top);
    quads_[q].min = (quads_[q].min + offset) * unit;
    quads_[q].max = (quads_[q].max + offset) * unit;
  }
  blockMin_ = Vec2(left, top - height) * unit;
  blockMax_ = Vec2(left + width, top) * unit;
}

void TextMesh::BuildGeometry(UiMeshBuilder& builder) {
  Layout();
  if (quads_.empty()) return;
  const glm::mat4 toWorld = LocalToWorldMatrix(GetTransform());
  for (int c = 0; c < 4; ++c) {
    if (!IsFinite(Vec3(toWorld[c])) || !std::isfinite(toWorld[c][3])) return;  // nothing sensible to draw
  }
  builder.BeginWorld(toWorld);
  // The colour is applied here and is not part of the cached quads, which is why SetColor does not
  // mark the layout dirty.
  for (const GlyphQuad& q : quads_) builder.Quad(q.min, q.max, q.uvMin, q.uvMax, color_, q.texture);
}

}  // namespace engine
