#pragma once
// The rectangle of a user-interface object, laid out inside its parent's rectangle.
//
// In the parent's rectangle P the anchors pick two points, P.min + anchorMin·P.size and
// P.min + anchorMax·P.size. The rectangle's size is the span between them plus sizeDelta; its
// pivot point (pivot 0..1 across the rectangle) sits at the pivot-weighted point between the
// anchors plus anchoredPosition. The offsets are the distances of the rectangle's corners from
// their anchor points: offsetMin = anchoredPosition − sizeDelta·pivot, offsetMax =
// anchoredPosition + sizeDelta·(1 − pivot); setting one keeps the other.
//
// Values are in canvas units (a screen canvas is 1920 × 1080 units scaled to the screen). The
// rectangle of a canvas's root object is the canvas itself; an object whose parent has no
// rectangle lays out in an empty one. Layout is computed on demand and cached until any
// rectangle, the hierarchy or the screen changes.
#include <array>
#include <cstdint>

#include "engine/ui/UiNode.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;
class Canvas;
class Screen;
class World;

// An axis-aligned rectangle, min corner and size, y up.
struct UiBox {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const UiBox&) const = default;
};

struct UiLayoutClock;

class UiRect : public UiNode {
 public:
  UiRect();
  std::unique_ptr<Component> Clone() const override;
  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  Vec2 Pivot() const { return pivot_; }
  Vec2 SizeDelta() const { return sizeDelta_; }
  Vec2 AnchoredPosition() const { return anchoredPosition_; }
  Vec2 OffsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
  Vec2 OffsetMax() const { return anchoredPosition_ + sizeDelta_ * (Vec2(1.0f) - pivot_); }

  // Non-finite values are ignored.
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // The size along both axes, keeping the anchors (sizeDelta is adjusted).
  void SetSize(Vec2 size);
  // Anchors (0,0)–(1,1) and both offsets 0: the rectangle fills its parent.
  void Stretch();

  // The rectangle in its own space, the pivot at the origin (what a local point refers to).
  UiBox LocalBox() const;
  // The rectangle in the space of the root canvas it belongs to (origin at the canvas's
  // bottom-left corner for a screen canvas).
  UiBox CanvasBox() const;
  Vec2 Size() const { return CanvasBox().Size(); }
  // The root canvas above (or on) this object, or null.
  Canvas* RootCanvas() const;

  // On-screen rectangle in pixels (origin bottom-left); empty for objects under no screen
  // canvas. World-space canvases are projected through their event camera.
  UiBox ScreenBox() const;
  // The four corners in world space (bottom-left, top-left, top-right, bottom-right): for a
  // screen canvas these are screen pixels with z = 0.
  std::array<Vec3, 4> WorldCorners() const;
  // The screen point (pixels, origin bottom-left) in this rectangle's local space (pivot at the
  // origin). `camera` is the camera the event came through (null for screen canvases; a
  // world-space canvas uses it, or the main camera when null). False when the point's ray
  // misses the canvas plane or there is no canvas.
  bool ScreenPointToLocal(Vec2 screenPoint, const Camera* camera, Vec2& local) const;
  bool ContainsScreenPoint(Vec2 screenPoint, const Camera* camera = nullptr) const;

 private:
  void Changed();
  // The world it was made in (setters may run before it is attached, as in AddWith).
  World* world_ = nullptr;
  Vec2 anchorMin_{0.5f};
  Vec2 anchorMax_{0.5f};
  Vec2 pivot_{0.5f};
  Vec2 sizeDelta_{100.0f};
  Vec2 anchoredPosition_{0.0f};
  mutable const Screen* screen_ = nullptr;
  mutable const UiLayoutClock* clock_ = nullptr;
  mutable UiBox cached_{};
  mutable std::uint64_t cachedKey_ = 0;
  mutable std::uint64_t cachedVersion_ = 0;
  mutable int cachedScreenW_ = -1;
  mutable int cachedScreenH_ = -1;
};

// Raised by every rectangle change in a world (a world slot); layout caches compare it.
struct UiLayoutClock {
  std::uint64_t generation = 1;
};

}  // namespace engine
