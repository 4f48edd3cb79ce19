#pragma once
// A polyline drawn as a flat ribbon that turns to face the camera. Widths are in world units,
// interpolated from StartWidth to EndWidth along the line's length (times WidthMultiplier);
// the colour blends from StartColor to EndColor the same way, multiplied by the material's
// "_BaseColor" (white without a material), and always draws blended (alpha counts).
// With Loop the last point joins the first. Positions are world positions, or points in the
// object's local space (its position, rotation and scale apply; widths stay in world units)
// when UseWorldSpace is false. Fewer than two points draw nothing.
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  int PositionCount() const { return static_cast<int>(positions_.size()); }
  // New points start at the origin; negative counts count as 0.
  void SetPositionCount(int count);
  Vec3 GetPosition(int index) const;
  // Out-of-range indices are ignored.
  void SetPosition(int index, const Vec3& position);
  void SetPositions(std::vector<Vec3> positions) { positions_ = std::move(positions); }
  const std::vector<Vec3>& Positions() const { return positions_; }

  float StartWidth() const { return startWidth_; }
  float EndWidth() const { return endWidth_; }
  void SetStartWidth(float width) { startWidth_ = width; }
  void SetEndWidth(float width) { endWidth_ = width; }
  void SetWidth(float start, float end) {
    startWidth_ = start;
    endWidth_ = end;
  }
  float WidthMultiplier() const { return widthMultiplier_; }
  void SetWidthMultiplier(float multiplier) { widthMultiplier_ = multiplier; }

  Color StartColor() const { return startColor_; }
  Color EndColor() const { return endColor_; }
  void SetStartColor(const Color& color) { startColor_ = color; }
  void SetEndColor(const Color& color) { endColor_ = color; }
  void SetColors(const Color& start, const Color& end) {
    startColor_ = start;
    endColor_ = end;
  }

  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool UseWorldSpace() const { return useWorldSpace_; }
  void SetUseWorldSpace(bool world) { useWorldSpace_ = world; }

  // Rounding of corners and ends, kept for the scenes that set it; the ribbon is drawn with
  // plain joins.
  int CornerVertices() const { return cornerVertices_; }
  void SetCornerVertices(int count) { cornerVertices_ = count; }
  int CapVertices() const { return capVertices_; }
  void SetCapVertices(int count) { capVertices_ = count; }

  // The points in world space.
  std::vector<Vec3> WorldPositions() const;
  // The same into `out` (its storage reused).
  void WorldPositions(std::vector<Vec3>& out) const;

 private:
  std::vector<Vec3> positions_;
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  float widthMultiplier_ = 1.0f;
  Color startColor_ = Color::White();
  Color endColor_ = Color::White();
  bool loop_ = false;
  bool useWorldSpace_ = true;
  int cornerVertices_ = 0;
  int capVertices_ = 0;
};

}  // namespace engine
