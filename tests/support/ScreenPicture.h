#pragma once
// A saved screenshot read back for pixel checks, in the layout's coordinates (pixels, origin at
// the bottom-left), and the colour counts the screenshot tests make of it.
#include <string>
#include <vector>

#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"

namespace testsupport {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char* At(int x, int y) const { return AtRow(x, height - 1 - y); }
  // The same pixel counted in image rows, row 0 at the top, as the file stores them.
  const unsigned char* AtRow(int x, int row) const {
    return &rgb[(std::size_t(row) * std::size_t(width) + std::size_t(x)) * 3];
  }
};

// Reads a PNG as RGB; false when it cannot be read.
bool Load(const std::string& path, Picture& picture);
// Whether a pixel is within `tolerance` (0..255 per channel) of a colour.
bool Near(const unsigned char* pixel, const engine::Color& c, int tolerance = 10);
// "(r, g, b)" of a pixel, for failure messages.
std::string Describe(const unsigned char* pixel);
// Hue in degrees (0 for greys), saturation and value in 0..1.
struct Hsv {
  float h, s, v;
};
Hsv ToHsv(float r, float g, float b);
Hsv ToHsv(const unsigned char* pixel);
// Degrees between two hues, the short way round (0..180).
float HueDistance(float a, float b);
// Pixels near colour `c` inside a layout box (clipped to the picture).
int CountIn(const Picture& picture, const engine::UiBox& box, const engine::Color& c, int tolerance = 10);

}  // namespace testsupport
