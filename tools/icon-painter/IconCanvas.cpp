/*
 * Paints an icon into a float buffer by evaluating a distance function at the centre of each pixel
 * and turning the distance into an opacity. Silhouette and Detail both end in Blend, which lays
 * colour over what the buffer holds, so the order of calls is the order of layers: the silhouette
 * first, details after it, WritePng last. The buffer stays premultiplied throughout and is
 * converted only on writing. The free functions at the end supply the distances and the ways to
 * combine them.
 */
#include "IconCanvas.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace icons {
namespace {

constexpr float Pi = 3.14159265358979f;
constexpr Rgb OutlineColor{0.03f, 0.04f, 0.08f};
constexpr float OutlineUnits = 0.085f;  // about 5 px at 128: still a pixel at 52 units on screen
constexpr float ShadowOffset = 0.06f;

// Distance to opacity with a ramp one pixel wide: 0.5 on the edge, 1 from half a pixel inside, 0
// from half a pixel outside.
float Coverage(float distance, float pixel) { return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f); }

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

}  // namespace

IconCanvas::IconCanvas(int size) : size_(size), rgba_(static_cast<std::size_t>(size * size * 4), 0.0f) {}

// Source-over for premultiplied colour; the incoming colour is straight and is multiplied here.
// The coordinates are not checked, so callers must stay within 0 to size - 1.
void IconCanvas::Blend(int x, int y, Rgb color, float alpha) {
  float* p = &rgba_[static_cast<std::size_t>((y * size_ + x) * 4)];
  p[0] = color.r * alpha + p[0] * (1.0f - alpha);
  p[1] = color.g * alpha + p[1] * (1.0f - alpha);
  p[2] = color.b * alpha + p[2] * (1.0f - alpha);
  p[3] = alpha + p[3] * (1.0f - alpha);
}

void IconCanvas::Silhouette(const Shape& shape, Rgb fill) {
  const float pixel = PixelUnits();
  const Rgb light = Mix(fill, Rgb{1, 1, 1}, 0.40f);
  const Rgb dark = Mix(fill, Rgb{0, 0, 0}, 0.22f);
  for (int py = 0; py < size_; ++py) {
    for (int px = 0; px < size_; ++px) {
      // Samples the pixel's centre. At size 128 a pixel is 0.015625 units, so column 0 is x =
      // -0.992 and row 0, the top, is y = 0.992.
      const float x = (static_cast<float>(px) + 0.5f) * pixel - 1.0f;
      const float y = 1.0f - (static_cast<float>(py) + 0.5f) * pixel;
      // Looking up the shape to the upper left moves its shadow to the lower right. Taking off the
      // outline's width grows the shadow to the outlined size, so it is not hidden beneath the
      // outline.
      const float shadow = shape(x - ShadowOffset, y + ShadowOffset) - OutlineUnits;
      const float shadowAlpha = 0.55f * std::clamp(0.5f - shadow / 0.09f, 0.0f, 1.0f);
      if (shadowAlpha > 0.0f) Blend(px, py, Rgb{0, 0, 0}, shadowAlpha);
      const float d = shape(x, y);
      const float outline = Coverage(d - OutlineUnits, pixel);
      if (outline > 0.0f) Blend(px, py, OutlineColor, outline);
      const float inside = Coverage(d, pixel);
      if (inside > 0.0f) {
        // Lit from the top left; a rim just inside the edge keeps the shape crisp when small.
        const float t = std::clamp(0.5f + 0.5f * (y - x * 0.3f), 0.0f, 1.0f);
        Rgb c = Mix(dark, light, t);
        // Is 1 on the edge and falls to 0 at 0.05 units inside, so only a narrow band is darkened.
        const float rim = std::clamp(1.0f + d / 0.05f, 0.0f, 1.0f);
        c = Mix(c, dark, rim * 0.35f);
        Blend(px, py, c, inside);
      }
    }
  }
}

void IconCanvas::Detail(const Shape& shape, Rgb color, float opacity) {
  const float pixel = PixelUnits();
  for (int py = 0; py < size_; ++py) {
    for (int px = 0; px < size_; ++px) {
      const float x = (static_cast<float>(px) + 0.5f) * pixel - 1.0f;
      const float y = 1.0f - (static_cast<float>(py) + 0.5f) * pixel;
      const float alpha = Coverage(shape(x, y), pixel) * opacity;
      if (alpha > 0.0f) Blend(px, py, color, alpha);
    }
  }
}

bool IconCanvas::WritePng(const std::string& path) const {
  std::vector<unsigned char> out(rgba_.size());
  for (std::size_t i = 0; i < rgba_.size(); i += 4) {
    const float a = rgba_[i + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      // PNG stores straight alpha, so the colour is divided by it: 0.25 at alpha 0.5 becomes 0.5,
      // written as 128. Empty pixels skip the division by zero and become black.
      const float straight = a > 0.0f ? rgba_[i + c] / a : 0.0f;
      out[i + c] = static_cast<unsigned char>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
    }
    out[i + 3] = static_cast<unsigned char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
  }
  return stbi_write_png(path.c_str(), size_, size_, 4, out.data(), size_ * 4) != 0;
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float Ring(float x, float y, float cx, float cy, float r, float halfWidth) {
  return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth;
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  // Position of the nearest point along the segment, held to 0..1 so that the ends come out round.
  // The two ends must differ, as the squared length is the divisor.
  const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * h, py - dy * h) - halfWidth;
}

float Box(float x, float y, float cx, float cy, float hw, float hh) {
  const float qx = std::fabs(x - cx) - hw, qy = std::fabs(y - cy) - hh;
  // The first term is the distance outside the box, the second the negative depth inside; one of
  // them is always zero.
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
}

float Polygon(float x, float y, const std::vector<float>& v) {
  const std::size_t n = v.size() / 2;
  float d = (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]);
  float s = 1.0f;
  // j trails i and starts at the last vertex, so the closing edge is included and the first point
  // need not be repeated.
  for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const float ex = v[2 * j] - v[2 * i], ey = v[2 * j + 1] - v[2 * i + 1];
    const float wx = x - v[2 * i], wy = y - v[2 * i + 1];
    const float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    const float bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    const bool c1 = y >= v[2 * i + 1], c2 = y < v[2 * j + 1], c3 = ex * wy > ey * wx;
    // Each edge crossed by a ray from the point flips the sign, so concave outlines work in either
    // winding.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float Arc(float x, float y, float cx, float cy, float r, float halfWidth, float a0, float a1) {
  float a = std::atan2(y - cy, x - cx);
  while (a < a0) a += 2.0f * Pi;
  while (a > a0 + 2.0f * Pi) a -= 2.0f * Pi;
  // The angle was first wrapped into the turn starting at a0. Past a1 the point lies in the gap,
  // where the nearer round end counts.
  if (a <= a1) return Ring(x, y, cx, cy, r, halfWidth);
  const float e0 = Circle(x, y, cx + r * std::cos(a0), cy + r * std::sin(a0), halfWidth);
  const float e1 = Circle(x, y, cx + r * std::cos(a1), cy + r * std::sin(a1), halfWidth);
  return std::min(e0, e1);
}

float Union(float a, float b) { return std::min(a, b); }

float SmoothUnion(float a, float b, float k) {
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  // Equal distances give a - k/4, which fills the crease; once they differ by k or more this is
  // the plain minimum.
  return b + (a - b) * h - k * h * (1.0f - h);
}

float Subtract(float a, float b) { return std::max(a, -b); }

}  // namespace icons
