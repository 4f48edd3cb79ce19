#pragma once
// An RGBA colour with float channels, normally 0..1 (emission may go above 1).
namespace engine {

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  bool operator==(const Color&) const = default;
};

// Channel-wise a + (b − a)·t, t clamped to 0..1.
Color Lerp(const Color& a, const Color& b, float t);
// Channel-wise a + (b − a)·t, t not clamped.
Color LerpUnclamped(const Color& a, const Color& b, float t);
Color operator*(const Color& c, float k);
Color operator*(const Color& a, const Color& b);
Color operator+(const Color& a, const Color& b);

}  // namespace engine
