/*
 * Loads an image into a tightly packed RGB array and compares its pixels with colours, directly or
 * by hue. CountIn ties the parts together: it clips a layout box to the picture and applies Near
 * to each pixel inside.
 */
#include "tests/support/ScreenPicture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testsupport {

bool Load(const std::string& path, Picture& picture) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (!data) return false;
  // Widened before multiplying so the byte count cannot overflow int; the copy lets the decoder's
  // buffer be freed at once.
  picture.rgb.assign(data, data + std::size_t(picture.width) * std::size_t(picture.height) * 3);
  stbi_image_free(data);
  return true;
}

Hsv ToHsv(float r, float g, float b) {
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  float h = 0.0f;
  if (d > 1e-6f) {
    // Adding 6 keeps hues just below red positive: (1, 0, 0.5) gives 5.5, so 330 degrees instead
    // of -30.
    if (hi == r) h = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
    else if (hi == g) h = 60.0f * ((b - r) / d + 2.0f);
    else h = 60.0f * ((r - g) / d + 4.0f);
  }
  return {h, hi > 0.0f ? d / hi : 0.0f, hi};
}

Hsv ToHsv(const unsigned char* p) { return ToHsv(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f); }

float HueDistance(float a, float b) {
  const float d = std::fabs(a - b);
  // For 350 and 10, d is 340 and the result 20.
  return std::min(d, 360.0f - d);
}

bool Near(const unsigned char* p, const engine::Color& c, int tolerance) {
  return std::abs(int(p[0]) - int(std::lround(c.r * 255.0f))) <= tolerance &&
         std::abs(int(p[1]) - int(std::lround(c.g * 255.0f))) <= tolerance &&
         std::abs(int(p[2]) - int(std::lround(c.b * 255.0f))) <= tolerance;
}

std::string Describe(const unsigned char* p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

int CountIn(const Picture& picture, const engine::UiBox& box, const engine::Color& c, int tolerance) {
  int count = 0;
  // Edges are truncated and the end is exclusive: x 10.6 with width 5 covers columns 10 to 14.
  const int x0 = std::max(0, int(box.x)), x1 = std::min(picture.width, int(box.x + box.width));
  const int y0 = std::max(0, int(box.y)), y1 = std::min(picture.height, int(box.y + box.height));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += Near(picture.At(x, y), c, tolerance);
  }
  return count;
}

}  // namespace testsupport
