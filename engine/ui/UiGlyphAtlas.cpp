/*
 * Turns a code point at a pixel size into a cached bitmap in a shared page. Glyph loads the faces
 * through FaceOf on first use, looks in the glyph map and, on a miss, measures the outline, takes
 * room with Reserve and rasterises straight into the page. Reserve may call Reset, which empties
 * pages and map together, so a returned glyph pointer lasts only until a later Glyph or
 * SetFontFiles call resets the atlas. Metrics and Kerning work from the faces alone and leave the
 * pages untouched.
 */
#include "engine/ui/UiGlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

// The rectangle packer's real types first: the packing half of this implementation is also the
// one the overlay's GUI library packs its font with, against the system packer.
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

struct UiGlyphAtlas::Face {
  std::vector<unsigned char> data;
  // Points into data, so the bytes must be filled before stbtt_InitFont and stay in place as long
  // as the face lives.
  stbtt_fontinfo info{};
};

namespace {

constexpr int WhiteBlock = 4;

std::unique_ptr<UiGlyphAtlas::Face> LoadFace(const std::string& path, std::string& error);

}  // namespace

UiGlyphAtlas::UiGlyphAtlas() {
  files_[0] = DefaultFontFile(false);
  files_[1] = DefaultFontFile(true);
  Reset();
}

// Defined here because destroying the unique_ptr members needs Face to be a complete type.
UiGlyphAtlas::~UiGlyphAtlas() = default;

UiGlyphAtlas& UiGlyphAtlas::Current() { return World::Current().Slot<UiGlyphAtlas>(); }

std::string UiGlyphAtlas::DefaultFontFile(bool bold) {
  return std::string(ORVELLE_UI_FONT_DIR) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

// Cached glyphs belong to the old faces and go with them; clearing attempted_ lets the next use
// load again, even after a failure.
void UiGlyphAtlas::SetFontFiles(std::string regular, std::string bold) {
  files_[0] = std::move(regular);
  files_[1] = std::move(bold);
  faces_[0].reset();
  faces_[1].reset();
  attempted_ = false;
  ready_ = false;
  Reset();
}

bool UiGlyphAtlas::FontsReady() {
  if (attempted_) return ready_;
  // Set before loading, so a failed load is not repeated for each glyph asked for.
  attempted_ = true;
  std::string error;
  for (int i = 0; i < 2; ++i) {
    faces_[i] = LoadFace(files_[i], error);
    if (!faces_[i]) {
      Log::Error("The interface font could not be loaded: " + error + "; text is not drawn");
      // Both faces or neither: a bad bold file also drops a regular face that loaded well.
      faces_[0].reset();
      faces_[1].reset();
      return ready_ = false;
    }
  }
  return ready_ = true;
}

namespace {

std::unique_ptr<UiGlyphAtlas::Face> LoadFace(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "\"" + path + "\" is missing";
    return nullptr;
  }
  auto face = std::make_unique<UiGlyphAtlas::Face>();
  face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The parser trusts the tables it reads: a file too short for its own directory is refused
  // before it gets that far.
  const int offset = face->data.size() >= 12 ? stbtt_GetFontOffsetForIndex(face->data.data(), 0) : -1;
  // Index 0 means "no such glyph", so a font that parses but lacks an 'A' is refused too.
  if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset) ||
      stbtt_FindGlyphIndex(&face->info, 'A') == 0) {
    error = "\"" + path + "\" is not a usable TrueType font";
    return nullptr;
  }
  return face;
}

}  // namespace

UiGlyphAtlas::Face* UiGlyphAtlas::FaceOf(bool bold) {
  if (!FontsReady()) return nullptr;
  return faces_[bold ? 1 : 0].get();
}

UiGlyphAtlas::Page& UiGlyphAtlas::AddPage() {
  Page page;
  page.id = static_cast<std::uint32_t>(pages_.size() + 1);
  page.pixels.assign(std::size_t(PageSize) * PageSize, 0);
  pages_.push_back(std::move(page));
  return pages_.back();
}

void UiGlyphAtlas::Reset() {
  pages_.clear();
  glyphs_.clear();
  ++generation_;
  Page& first = AddPage();
  for (int y = 0; y < WhiteBlock; ++y) {
    std::fill_n(first.pixels.begin() + std::ptrdiff_t(y) * PageSize, WhiteBlock, std::uint8_t(255));
  }
  // The block fills pixels 0 to 3 both ways and WhiteUv samples its middle, at 2. Starting the
  // shelf at 6 keeps glyphs from bleeding into it when filtered.
  first.shelfX = WhiteBlock + 2;
  first.shelfHeight = WhiteBlock + 2;
}

// Packs the last page in shelves, left to right; a shelf grows to its tallest glyph, and a glyph
// too wide for the rest opens a new one below. On a fresh first page a 10 by 12 glyph takes 12 by
// 14: it lands at (7, 1) and shelfX goes from 6 to 18. The page pointer holds only until pages_
// next changes.
bool UiGlyphAtlas::Reserve(int width, int height, Page*& page, int& x, int& y) {
  const int w = width + 2, h = height + 2;  // a pixel of space around each glyph for filtering
  if (w > PageSize || h > PageSize) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Page& p = pages_.back();
    if (p.shelfX + w > PageSize) {
      p.shelfY += p.shelfHeight;
      p.shelfX = 0;
      p.shelfHeight = 0;
    }
    if (p.shelfY + h <= PageSize) {
      x = p.shelfX + 1;
      y = p.shelfY + 1;
      p.shelfX += w;
      p.shelfHeight = std::max(p.shelfHeight, h);
      page = &p;
      return true;
    }
    if (pages_.size() < MaxPages) {
      AddPage();
      attempt = -1;  // a fresh page always fits
      continue;
    }
    // All MaxPages are in use: the second attempt runs on the new first page, and a glyph too big
    // to share it with the white block gets page 2.
    Reset();
  }
  return false;
}

const UiGlyph* UiGlyphAtlas::Glyph(bool bold, int pixelSize, char32_t codepoint) {
  Face* face = FaceOf(bold);
  if (!face) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
  // Bold sits in bit 63, the size from bit 32 and the code point in the low 21 bits, so they
  // cannot overlap: regular 'A' at 16 pixels is 0x1000000041. The size is clamped first, so 500
  // and 400 share an entry.
  const std::uint64_t key =
      (std::uint64_t(bold) << 63) | (std::uint64_t(pixelSize) << 32) | std::uint64_t(codepoint & 0x1FFFFF);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

  int index = stbtt_FindGlyphIndex(&face->info, int(codepoint));
  if (index == 0) index = stbtt_FindGlyphIndex(&face->info, 0xFFFD);
  const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, float(pixelSize));
  UiGlyph glyph;
  glyph.index = index;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&face->info, index, &advance, &bearing);
  glyph.advance = float(advance) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&face->info, index, scale, scale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w > 0 && h > 0) {
    Page* page = nullptr;
    int px = 0, py = 0;
    // Without room the glyph keeps texture 0 but is still cached with its advance, so the text
    // keeps its spacing.
    if (Reserve(w, h, page, px, py)) {
      stbtt_MakeGlyphBitmap(&face->info, &page->pixels[std::size_t(py) * PageSize + px], w, h, PageSize, scale,
                            scale, index);
      ++page->version;
      ++rasterised_;
      glyph.texture = page->id;
      glyph.uvMin = Vec2(float(px), float(py)) / float(PageSize);
      glyph.uvMax = Vec2(float(px + w), float(py + h)) / float(PageSize);
      glyph.width = w;
      glyph.height = h;
      glyph.left = x0;
      // The bitmap box has y pointing down from the baseline: y0 = -12 and y1 = 3 give a height of
      // 15 and a top of 12.
      glyph.top = -y0;
    }
  }
  // Stored only after Reserve, which may have cleared the map. Adding later entries does not move
  // this one.
  return &glyphs_.emplace(key, glyph).first->second;
}

UiFaceMetrics UiGlyphAtlas::Metrics(bool bold, int pixelSize) {
  Face* face = FaceOf(bold);
  if (!face) return {};
  pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
  const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, float(pixelSize));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
  UiFaceMetrics m;
  m.ascent = float(ascent) * scale;
  // The font gives descent as a negative number: 1900, -500 and no gap at scale 0.01 become 19, 5
  // and a line height of 24.
  m.descent = float(-descent) * scale;
  m.lineHeight = float(ascent - descent + gap) * scale;
  return m;
}

float UiGlyphAtlas::Kerning(bool bold, int pixelSize, int leftIndex, int rightIndex) {
  Face* face = FaceOf(bold);
  if (!face || leftIndex == 0 || rightIndex == 0) return 0.0f;
  pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
  const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, float(pixelSize));
  return float(stbtt_GetGlyphKernAdvance(&face->info, leftIndex, rightIndex)) * scale;
}

bool UiGlyphAtlas::HasGlyph(bool bold, char32_t codepoint) {
  Face* face = FaceOf(bold);
  return face && stbtt_FindGlyphIndex(&face->info, int(codepoint)) != 0;
}

void UiGlyphAtlas::ListTextures(UiDrawList& list) const {
  for (const Page& page : pages_) {
    // Hands over the page's own pixel memory, so the list must be used before the atlas resets.
    list.textures.push_back(
        {page.id, page.version, PageSize, PageSize, UiTextureFormat::Alpha8, page.pixels.data()});
  }
}

}  // namespace engine
