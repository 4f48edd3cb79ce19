#pragma once
// A ribbon left behind a moving object, facing the camera. Each frame (after the frame's
// movement) the object's world position is sampled: a new point is kept once the object is at
// least MinVertexDistance from the last kept one, and the head always follows the object.
// Points age on game time (a paused game freezes the trail) and vanish after Time seconds.
// Along the trail, from the head (0) to a point as old as Time (1), the width is the width
// curve times WidthMultiplier and the colour blends StartColor to EndColor, multiplied by the
// material's "_BaseColor". Points live in a fixed ring of MaxPoints (oldest dropped first), so
// a warmed-up trail allocates nothing per frame. A non-finite position is skipped; while
// Emitting is false no new points are kept, the old ones fade out as usual.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/LineRibbon.h"
#include "engine/render/Renderer.h"

namespace engine {

// A piecewise-linear curve through (time, value) keys, held flat before the first key and
// after the last. No keys evaluates to 1; non-finite keys are refused.
class WidthCurve {
 public:
  WidthCurve() = default;
  // Keys are sorted by time; false (curve unchanged) when any key is not finite.
  bool SetKeys(std::vector<Vec2> keys);
  const std::vector<Vec2>& Keys() const { return keys_; }
  float Evaluate(float t) const;
  // A straight line from `start` at 0 to `end` at 1.
  static WidthCurve Linear(float start, float end);

 private:
  std::vector<Vec2> keys_;
};

enum class TrailAlignment : std::uint8_t { View };

class TrailRenderer : public Renderer {
 public:
  static constexpr int DefaultMaxPoints = 128;

  void OnEnabled() override;
  void OnAfterFrame() override;

  float Time() const { return time_; }
  void SetTime(float seconds) { time_ = seconds; }
  float MinVertexDistance() const { return minVertexDistance_; }
  void SetMinVertexDistance(float distance) { minVertexDistance_ = distance; }
  const WidthCurve& Widths() const { return widthCurve_; }
  bool SetWidthCurve(std::vector<Vec2> keys) { return widthCurve_.SetKeys(std::move(keys)); }
  void SetWidthCurve(const WidthCurve& curve) { widthCurve_ = curve; }
  float WidthMultiplier() const { return widthMultiplier_; }
  void SetWidthMultiplier(float multiplier) { widthMultiplier_ = multiplier; }
  Color StartColor() const { return startColor_; }
  Color EndColor() const { return endColor_; }
  void SetStartColor(const Color& color) { startColor_ = color; }
  void SetEndColor(const Color& color) { endColor_ = color; }
  bool Emitting() const { return emitting_; }
  void SetEmitting(bool emitting) { emitting_ = emitting; }
  TrailAlignment Alignment() const { return alignment_; }
  void SetAlignment(TrailAlignment alignment) { alignment_ = alignment; }
  // Rounding of corners and ends, kept for the scenes that set it; drawn with plain joins.
  int CornerVertices() const { return cornerVertices_; }
  void SetCornerVertices(int count) { cornerVertices_ = count; }
  int CapVertices() const { return capVertices_; }
  void SetCapVertices(int count) { capVertices_ = count; }

  // Ring size, at least 2; changing it clears the trail.
  int MaxPoints() const { return static_cast<int>(ring_.size()); }
  void SetMaxPoints(int count);

  // Forgets every point; the next sample starts afresh where the object is then.
  void Clear();
  // Samples `position` at game time `now` (OnAfterFrame does this with the object's position).
  void Sample(const Vec3& position, float now);

  // Kept points plus the head, newest first.
  int PointCount() const;
  Vec3 PointPosition(int newestFirstIndex) const;
  // 0 at the head, 1 at Time seconds old (for the point at that index, newest first).
  float PointAge(int newestFirstIndex) const;

  // Appends the camera-facing ribbon (vertices and triangle indices offset by the vertices
  // already present), colours multiplied by `tint`. Returns the vertices added.
  std::size_t AppendRibbon(const Vec3& eye, const Color& tint, std::vector<LineVertex>& vertices,
                           std::vector<std::uint32_t>& indices) const;

 private:
  struct Point {
    Vec3 position{0.0f};
    float time = 0.0f;
  };
  const Point& Kept(int newestFirstIndex) const;
  void DropExpired();

  float time_ = 5.0f;
  float minVertexDistance_ = 0.1f;
  WidthCurve widthCurve_;
  float widthMultiplier_ = 1.0f;
  Color startColor_ = Color::White();
  Color endColor_ = Color::White();
  bool emitting_ = true;
  TrailAlignment alignment_ = TrailAlignment::View;
  int cornerVertices_ = 0;
  int capVertices_ = 0;

  std::vector<Point> ring_ = std::vector<Point>(DefaultMaxPoints);
  int first_ = 0;  // oldest kept point
  int count_ = 0;
  bool hasHead_ = false;
  Point head_;
  float now_ = 0.0f;
};

}  // namespace engine
