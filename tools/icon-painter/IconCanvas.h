#pragma once
// A square RGBA canvas painted with signed-distance shapes in icon space (x right, y up, −1..1),
// anti-aliased over one pixel. A spell icon is a silhouette (one distance function) painted as a
// soft drop shadow, a dark outline and a vertically shaded fill, then details laid on top.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace icons {

struct Rgb {
  float r, g, b;
};

// Signed distance in icon units: negative inside.
using Shape = std::function<float(float x, float y)>;

class IconCanvas {
 public:
  explicit IconCanvas(int size);

  // Shadow, outline and shaded fill of a silhouette.
  void Silhouette(const Shape& shape, Rgb fill);
  // A flat detail of the given colour and opacity over what is there.
  void Detail(const Shape& shape, Rgb color, float opacity = 1.0f);
  bool WritePng(const std::string& path) const;

  int Size() const { return size_; }

 private:
  void Blend(int x, int y, Rgb color, float alpha);
  float PixelUnits() const { return 2.0f / static_cast<float>(size_); }

  int size_;
  std::vector<float> rgba_;  // premultiplied
};

// Distance functions.
float Circle(float x, float y, float cx, float cy, float r);
float Ring(float x, float y, float cx, float cy, float r, float halfWidth);
float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
float Box(float x, float y, float cx, float cy, float hw, float hh);
// A polygon given as x0, y0, x1, y1, ...
float Polygon(float x, float y, const std::vector<float>& points);
// An arc of a ring from angle a0 to a1 (radians, counter-clockwise), with round ends.
float Arc(float x, float y, float cx, float cy, float r, float halfWidth, float a0, float a1);
float Union(float a, float b);
float SmoothUnion(float a, float b, float k);
float Subtract(float a, float b);

}  // namespace icons
