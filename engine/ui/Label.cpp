/*
 * Places text as glyph quads and turns them into clipped, coloured vertices. Setters that affect
 * placement only mark the layout stale; Relayout, reached from BuildGeometry or UpdateLayout,
 * decides whether Layout must run. Layout works in pixels from the rectangle's bottom-left, so
 * moving a label reuses its quads. Screen labels have a second cache, the finished vertices,
 * guarded by VertexKey. The layouts_ counter is part of that key, so a new layout also retires the
 * old vertices.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/TextMarkup.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiMeshBuilder.h"

namespace engine {
namespace {

constexpr float MinFontSize = 1.0f;
constexpr float MaxFontSize = 300.0f;

// Column and Row rely on the enumerators standing row by row, three to a row: MiddleRight is 5,
// giving column 2 and row 1.
int Column(TextAlignment a) { return static_cast<int>(a) % 3; }
int Row(TextAlignment a) { return static_cast<int>(a) / 3; }

// U+3000 is the ideographic space. A no-break space is not listed, so lines do not wrap at it.
bool IsBreakable(char32_t c) { return c == U' ' || c == U'\u3000'; }

// Clips a textured rectangle to `box`; false when nothing is left.
bool Clip(Vec2& min, Vec2& max, Vec2& uvMin, Vec2& uvMax, Vec2 boxMin, Vec2 boxMax) {
  const Vec2 size = max - min;
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return false;
  const Vec2 cMin = glm::max(min, boxMin);
  const Vec2 cMax = glm::min(max, boxMax);
  if (!(cMax.x > cMin.x) || !(cMax.y > cMin.y)) return false;
  const Vec2 uvSize = uvMax - uvMin;
  // Texture v runs down while y runs up: the top edge (max.y) has uvMin.y.
  const Vec2 newUvMin(uvMin.x + uvSize.x * (cMin.x - min.x) / size.x, uvMin.y + uvSize.y * (max.y - cMax.y) / size.y);
  // A quad from x 0 to 10 with u from 0 to 1, cut at x = 5 on the left, starts at u = 0.5; the
  // glyph is cropped, not squeezed.
  const Vec2 newUvMax(uvMax.x - uvSize.x * (max.x - cMax.x) / size.x, uvMax.y - uvSize.y * (cMin.y - min.y) / size.y);
  // Assigned last because the texture coordinates above are worked out from the unclipped corners.
  min = cMin;
  max = cMax;
  uvMin = newUvMin;
  uvMax = newUvMax;
  return true;
}

}  // namespace

Label::Label() { SetHitTarget(false); }

std::unique_ptr<Component> Label::Clone() const {
  auto copy = std::make_unique<Label>();
  CopyVisualTo(*copy);
  copy->text_ = text_;
  copy->fontSize_ = fontSize_;
  copy->bold_ = bold_;
  copy->alignment_ = alignment_;
  copy->wordWrap_ = wordWrap_;
  copy->richText_ = richText_;
  copy->valueColumn_ = valueColumn_;
  copy->outlineColor_ = outlineColor_;
  copy->outlineWidth_ = outlineWidth_;
  return copy;
}

void Label::SetText(std::string text) {
  // Setting the same text every frame therefore costs no layout.
  if (text == text_) return;
  text_ = std::move(text);
  Dirty();
}

void Label::SetFontSize(float size) {
  if (!std::isfinite(size)) return;
  // Clamped before the comparison, so asking for 500 on a label already at 300 changes nothing.
  size = std::clamp(size, MinFontSize, MaxFontSize);
  if (size == fontSize_) return;
  fontSize_ = size;
  Dirty();
}

void Label::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  Dirty();
}

void Label::SetAlignment(TextAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Dirty();
}

void Label::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  Dirty();
}

void Label::SetRichText(bool rich) {
  if (rich == richText_) return;
  richText_ = rich;
  Dirty();
}

void Label::SetValueColumn(bool on) {
  if (on == valueColumn_) return;
  valueColumn_ = on;
  Dirty();
}

void Label::SetOutline(const Color& color, float width) {
  outlineColor_ = color;
  // The layout is not marked stale, since an outline moves no glyph; colour and width are in the
  // vertex key instead. A non-finite width turns the outline off.
  outlineWidth_ = std::isfinite(width) ? std::clamp(width, 0.0f, 20.0f) : 0.0f;
}

void Label::UpdateLayout(float density) { Relayout(UiGlyphAtlas::Current(), density); }

void Label::Relayout(UiGlyphAtlas& atlas, float density) {
  // An unusable density leaves the last layout as it was.
  if (!(density > 0.0f) || !std::isfinite(density)) return;
  const UiBox box = Rect().CanvasBox();
  const Vec2 rectPixels = box.Size() * density;
  // Glyphs are made at whole pixel sizes: 32 units at density 1.5 is 48 pixels.
  const int pixelSize = std::clamp(int(std::lround(fontSize_ * density)), 1, UiGlyphAtlas::MaxPixelSize);
  // Density is compared besides the pixel size because two densities can round to one size, while
  // the caret is converted with the exact value.
  if (!dirty_ && pixelSize == laidPixelSize_ && rectPixels == laidRect_ && density == laidDensity_ &&
      laidGeneration_ == atlas.Generation()) {
    return;
  }
  // A layout that filled the atlas (which then starts over) is redone once on the fresh pages.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::uint64_t generation = atlas.Generation();
    Layout(atlas, pixelSize, rectPixels);
    if (atlas.Generation() == generation) break;
  }
  dirty_ = false;
  laidPixelSize_ = pixelSize;
  laidRect_ = rectPixels;
  laidDensity_ = density;
  laidGeneration_ = atlas.Generation();
  // Layout leaves the caret in pixels; it becomes canvas units here, once per layout.
  caret_ = Vec3(caret_.x / density, caret_.y / density, caret_.z / density);
}

void Label::Layout(UiGlyphAtlas& atlas, int pixelSize, Vec2 rect) {
  // Counted before the early returns, so even a layout that ends empty retires the cached
  // vertices.
  ++layouts_;
  quads_.clear();
  lineCount_ = 0;
  caret_ = Vec3(0.0f);
  textBlock_ = Vec2(0.0f);
  overflows_ = false;
  bool brokeWord = false;
  const UiFaceMetrics metrics = atlas.Metrics(bold_, pixelSize);
  if (metrics.lineHeight <= 0.0f) return;  // no font

  std::vector<StyledChar> chars;
  ParseMarkup(text_, richText_, bold_, Color::White(), chars);

  struct Item {
    UiGlyph glyph;
    float x = 0.0f;
    Color color;
    bool tagged = false;
    bool space = false;
  };
  struct Line {
    std::vector<Item> items;
  };
  std::vector<Line> lines(1);
  float penX = 0.0f;
  int previousIndex = 0;
  bool previousBold = false;
  const Color white = Color::White();

  for (const StyledChar& c : chars) {
    char32_t cp = c.codepoint;
    if (cp == U'\n') {
      lines.emplace_back();
      penX = 0.0f;
      // Zero means no previous glyph, so the first glyph of the new line gets no kerning.
      previousIndex = 0;
      continue;
    }
    if (cp == U'\t') cp = U' ';
    // Control characters are dropped without a glyph or an advance.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
    const UiGlyph* glyph = atlas.Glyph(c.bold, pixelSize, cp);
    // No quad exists yet at this point, so giving up leaves the label empty instead of half drawn.
    if (!glyph) return;
    Item item;
    item.glyph = *glyph;
    item.color = c.color;
    // White is the base colour handed to ParseMarkup, so a character that still has it takes the
    // label's colour.
    item.tagged = !(c.color == white);
    item.space = IsBreakable(cp);
    // Kerning pairs hold within one face, so none is applied where regular meets bold.
    if (previousIndex != 0 && previousBold == c.bold) {
      penX += atlas.Kerning(c.bold, pixelSize, previousIndex, glyph->index);
    }
    Line* line = &lines.back();
    // Spaces may hang past the edge and do not start a new line. An empty line takes its first
    // glyph however wide it is, so a narrow rectangle cannot produce endless breaks. The half
    // pixel absorbs rounding.
    if (wordWrap_ && !item.space && !line->items.empty() && penX + item.glyph.advance > rect.x + 0.5f) {
      // Break after the last space of the line, or (one long word) right here.
      std::size_t breakAt = line->items.size();
      for (std::size_t k = line->items.size(); k-- > 0;) {
        if (line->items[k].space) {
          breakAt = k;
          break;
        }
      }
      Line next;
      if (breakAt < line->items.size()) {
        // "ab cd" with advances of 10 and a width of 45: d would end at 50, so the line is cut at
        // the space. Then shift is 30, c moves to 0 and the pen drops from 40 to 10. The space
        // itself is discarded. If nothing follows the space, shift is the whole pen position.
        const float shift = breakAt + 1 < line->items.size() ? line->items[breakAt + 1].x : penX;
        for (std::size_t k = breakAt + 1; k < line->items.size(); ++k) {
          Item moved = line->items[k];
          moved.x -= shift;
          next.items.push_back(moved);
        }
        line->items.resize(breakAt);
        penX -= shift;
      } else {
        penX = 0.0f;
        // A word cut between characters counts as overflow even when each piece fits.
        brokeWord = true;
      }
      lines.push_back(std::move(next));
      // push_back may move the lines in memory, so the pointer has to be fetched again.
      line = &lines.back();
    }
    item.x = penX;
    penX += item.glyph.advance;
    line->items.push_back(item);
    previousIndex = glyph->index;
    previousBold = c.bold;
  }

  // There is at least one line even for empty text, which gives the caret a place.
  lineCount_ = static_cast<int>(lines.size());
  // A whole-pixel line height keeps the baselines on whole pixels once the first one is rounded.
  const float lineHeight = std::round(metrics.lineHeight);
  const float ascent = metrics.ascent, descent = metrics.descent;
  const float block = ascent + descent + lineHeight * float(lines.size() - 1);
  float firstBaseline = 0.0f;
  switch (Row(alignment_)) {
    case 0: firstBaseline = rect.y - ascent; break;
    // With ascent 30, descent 8, line height 40 and three lines, block is 118. In a rectangle 200
    // high the first baseline is 100 + 59 - 30 = 129, and the text spans 41 to 159, centred.
    case 1: firstBaseline = rect.y * 0.5f + block * 0.5f - ascent; break;
    default: firstBaseline = descent + lineHeight * float(lines.size() - 1); break;
  }
  firstBaseline = std::round(firstBaseline);
  textBlock_.y = block;

  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    // In a table the items from `valueFrom` on are the line's value, set flush right.
    std::size_t valueFrom = line.items.size();
    if (valueColumn_) {
      for (std::size_t k = line.items.size(); k-- > 0;) {
        if (line.items[k].space) {
          // "Gold 12" gives 5. A line ending in a space gives its full length, which means no
          // value, as for a line without spaces.
          valueFrom = k + 1;
          break;
        }
      }
    }
    float width = 0.0f;
    for (std::size_t k = 0; k < valueFrom; ++k) {
      const Item& item = line.items[k];
      // Spaces at the end are left out, so they do not shift centred or right-aligned text.
      if (!item.space) width = std::max(width, item.x + item.glyph.advance);
    }
    float valueX0 = 0.0f;
    if (valueFrom < line.items.size()) {
      const float start = line.items[valueFrom].x;
      const float valueWidth = line.items.back().x + line.items.back().glyph.advance - start;
      // Items keep their x within the line, so start is taken off: in a width of 300, a value 40
      // wide starting at 80 gets 180 and is drawn from 260 to 300.
      valueX0 = std::round(rect.x - valueWidth - start);
      // The columns need at least a space between them.
      width = (width > 0.0f ? width + line.items[valueFrom - 1].glyph.advance : 0.0f) + valueWidth;
    }
    textBlock_.x = std::max(textBlock_.x, width);
    float x0 = 0.0f;
    if (!valueColumn_ && Column(alignment_) == 1) x0 = (rect.x - width) * 0.5f;
    if (!valueColumn_ && Column(alignment_) == 2) x0 = rect.x - width;
    x0 = std::round(x0);
    const float baseline = firstBaseline - lineHeight * float(l);
    for (std::size_t k = 0; k < line.items.size(); ++k) {
      const Item& item = line.items[k];
      const UiGlyph& g = item.glyph;
      if (g.texture == 0) continue;
      Quad q;
      q.min = Vec2(std::round((k >= valueFrom ? valueX0 : x0) + item.x) + float(g.left),
                   baseline + float(g.top - g.height));
      q.max = q.min + Vec2(float(g.width), float(g.height));
      q.uvMin = g.uvMin;
      q.uvMax = g.uvMax;
      q.texture = g.texture;
      q.color = item.color;
      q.tagged = item.tagged;
      quads_.push_back(q);
    }
    if (l + 1 == lines.size()) {
      // Unlike the width, this includes spaces at the end, so the caret moves on after each one.
      const float end = line.items.empty() ? 0.0f : line.items.back().x + line.items.back().glyph.advance;
      const float lineX0 = valueFrom < line.items.size() ? valueX0 : x0;
      caret_ = Vec3(std::round(lineX0 + (line.items.empty() && Column(alignment_) == 1 ? 0.0f : end)),
                    baseline - descent, ascent + descent);
    }
  }
  overflows_ = brokeWord || textBlock_.x > rect.x + 0.5f || textBlock_.y > rect.y + 0.5f;
}

void Label::BuildGeometry(UiMeshBuilder& mesh, const UiDrawContext& context) {
  const float density = context.pixelDensity;
  if (!(density > 0.0f)) return;
  Relayout(context.atlas ? *context.atlas : UiGlyphAtlas::Current(), density);
  if (quads_.empty()) return;
  const UiBox box = Rect().CanvasBox();
  Vec2 origin = box.Min() * density;
  // Whole-pixel origins keep glyph pixels on screen pixels. An origin of 10.4 becomes 10 and
  // clipMin takes the 0.4, so clipping still follows the exact rectangle.
  if (context.screen) origin = glm::round(origin);
  VertexKey key;
  key.origin = origin;
  // The rectangle in the same pixel frame as the quads, for clipping.
  key.clipMin = box.Min() * density - origin;
  key.clipMax = key.clipMin + box.Size() * density;
  key.base = EffectiveColor();
  key.tint = Tint();
  key.outline = outlineColor_;
  key.alpha = context.alpha;
  // A visible outline is at least one pixel wide: 1 unit at density 0.4 would otherwise round to
  // 0.
  key.outlineWidth = outlineWidth_ > 0.0f && outlineColor_.a > 0.0f ? std::max(1.0f, std::round(outlineWidth_ * density)) : 0.0f;
  key.layouts = layouts_;
  const bool screen = context.screen && mesh.OnScreen();
  if (screen && key == vertexKey_) {
    // Nothing moved or changed colour: the vertices of the last frame are still right.
    for (const Run& run : runs_) mesh.AppendScreenQuads(&vertices_[run.firstQuad * 4], run.quadCount, run.texture);
    return;
  }

  const float inv = 1.0f / density;
  vertices_.clear();
  runs_.clear();
  auto emit = [&](const Quad& q, Vec2 offset, Color c) {
    Vec2 min = q.min + offset, max = q.max + offset, uvMin = q.uvMin, uvMax = q.uvMax;
    if (!Clip(min, max, uvMin, uvMax, key.clipMin, key.clipMax)) return;
    c.a *= context.alpha;
    // These quads go straight to the mesh, divided back from pixels to canvas units, and are not
    // stored.
    if (!screen) {
      mesh.Quad((origin + min) * inv, (origin + max) * inv, uvMin, uvMax, c, q.texture);
      return;
    }
    std::uint8_t rgba[4];
    ToBytes(c, 1.0f, rgba);
    if (rgba[3] == 0) return;
    // A run is a stretch of quads sharing a texture. It must open before its vertices are added:
    // with 12 vertices stored, the new run starts at quad 3.
    if (runs_.empty() || runs_.back().texture != q.texture) runs_.push_back({q.texture, vertices_.size() / 4, 0});
    ++runs_.back().quadCount;
    const Vec2 lo = origin + min, hi = origin + max;
    const Vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    // Listed in the order of corners, with v flipped: the bottom corners take uvMax.y.
    const Vec2 uvs[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, {uvMin.x, uvMin.y}};
    for (int k = 0; k < 4; ++k) {
      UiVertex v;
      v.x = corners[k].x;
      v.y = corners[k].y;
      v.u = uvs[k].x;
      v.v = uvs[k].y;
      v.r = rgba[0], v.g = rgba[1], v.b = rgba[2], v.a = rgba[3];
      vertices_.push_back(v);
    }
  };

  if (key.outlineWidth > 0.0f) {
    const float w = key.outlineWidth;
    const Color outline = outlineColor_ * Color(1.0f, 1.0f, 1.0f, key.base.a);
    const Vec2 offsets[8] = {{-w, 0}, {w, 0}, {0, -w}, {0, w}, {-w, -w}, {w, -w}, {-w, w}, {w, w}};
    // The outline is eight shifted copies of the text. All of them are emitted before the first
    // face, so one glyph's outline does not cover its neighbour.
    for (const Vec2& offset : offsets) {
      for (const Quad& q : quads_) emit(q, offset, outline);
    }
  }
  for (const Quad& q : quads_) {
    // A tagged glyph keeps its tag's colour, multiplied by the tint, but takes its alpha from the
    // label too, so it fades with the rest.
    emit(q, Vec2(0.0f), q.tagged ? q.color * Color(key.tint.r, key.tint.g, key.tint.b, key.base.a) : key.base);
  }
  if (!screen) return;
  // Stored only once the vertices match it; the next frame with an equal key sends them again
  // unchanged.
  vertexKey_ = key;
  for (const Run& run : runs_) mesh.AppendScreenQuads(&vertices_[run.firstQuad * 4], run.quadCount, run.texture);
}

}  // namespace engine
