/*
 * Does the arithmetic behind the colour helpers; alpha is treated like the other channels and
 * results are not clamped, so sums and products may leave 0..1.
 */
#include "engine/render/Color.h"

#include <algorithm>

namespace engine {

Color LerpUnclamped(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// t = 1.5 becomes 1, so the blend stops at b.
Color Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }

Color operator*(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color operator+(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

}  // namespace engine
