#pragma once
// The user-interface font and the texture pages its glyphs live in (a world slot).
//
// Two faces, regular and bold, are read from TrueType files (by default the copies the build
// puts among its generated resources). Glyphs are rasterised on first use at the exact pixel
// size they are drawn at, so text is sharp at every canvas scale, and packed into shared
// single-channel pages of PageSize × PageSize. Page 1 also holds a white block that solid
// fills draw with, so panels and text share a texture. When every page is full the atlas
// starts again empty and raises Generation(): labels lay themselves out again.
//
// A missing or unreadable font logs one error and then gives no glyphs (text draws nothing).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/UiDrawList.h"

namespace engine {

struct UiGlyph {
  std::uint32_t texture = 0;  // page id; 0 for glyphs without pixels (space)
  Vec2 uvMin{0.0f}, uvMax{0.0f};
  int width = 0, height = 0;  // bitmap pixels
  int left = 0;               // bitmap's left edge from the pen, pixels
  int top = 0;                // bitmap's top edge above the baseline, pixels
  float advance = 0.0f;       // pen advance, pixels
  int index = 0;              // glyph index in its face (for kerning)
};

struct UiFaceMetrics {
  float ascent = 0.0f;      // above the baseline, pixels
  float descent = 0.0f;     // below the baseline, pixels (positive)
  float lineHeight = 0.0f;  // baseline to baseline, pixels
};

class UiGlyphAtlas {
 public:
  static constexpr int PageSize = 1024;
  static constexpr int MaxPages = 8;
  static constexpr int MaxPixelSize = 400;

  UiGlyphAtlas();
  ~UiGlyphAtlas();
  static UiGlyphAtlas& Current();

  // Files of the two faces; the next use loads them (tests point these at broken files).
  void SetFontFiles(std::string regular, std::string bold);
  static std::string DefaultFontFile(bool bold);
  // Loads the faces on first use; false (one error logged) when they cannot be used.
  bool FontsReady();

  // Pixel sizes are clamped to 1..MaxPixelSize. A code point the face lacks gives the face's
  // U+FFFD glyph (or its empty box). Null without fonts.
  const UiGlyph* Glyph(bool bold, int pixelSize, char32_t codepoint);
  UiFaceMetrics Metrics(bool bold, int pixelSize);
  float Kerning(bool bold, int pixelSize, int leftIndex, int rightIndex);
  // Whether the face has its own glyph for the code point.
  bool HasGlyph(bool bold, char32_t codepoint);

  std::uint32_t WhiteTexture() const { return 1; }
  Vec2 WhiteUv() const { return Vec2(2.0f / PageSize); }

  std::uint64_t Generation() const { return generation_; }
  std::uint64_t RasterisedGlyphs() const { return rasterised_; }
  std::size_t PageCount() const { return pages_.size(); }
  std::size_t MemoryBytes() const { return pages_.size() * std::size_t(PageSize) * PageSize; }
  // Adds every page to the list's textures.
  void ListTextures(UiDrawList& list) const;

 public:
  struct Face;  // a loaded TrueType face (defined with the rasteriser)

 private:
  struct Page {
    std::uint32_t id = 0;
    std::uint64_t version = 1;
    std::vector<std::uint8_t> pixels;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
  };
  Face* FaceOf(bool bold);
  bool Reserve(int width, int height, Page*& page, int& x, int& y);
  void Reset();
  Page& AddPage();

  std::string files_[2];
  std::unique_ptr<Face> faces_[2];
  bool attempted_ = false;
  bool ready_ = false;
  std::vector<Page> pages_;
  std::unordered_map<std::uint64_t, UiGlyph> glyphs_;
  std::uint64_t generation_ = 1;
  std::uint64_t rasterised_ = 0;
};

}  // namespace engine
