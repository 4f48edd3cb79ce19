/*
 * Works out where a rectangle lies from its anchors, pivot and ancestors, and converts between
 * canvas units, screen pixels and world space. Setters store a value and raise the world's layout
 * clock, which makes cached boxes stale; nothing is recomputed until CanvasBox is asked. CanvasBox
 * is the base for the local, screen and corner results and for hit tests, while RootCanvas decides
 * which conversion applies.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The root canvas's local point → screen pixels.
bool CanvasToScreen(const Canvas& root, Vec2 canvasPoint, Vec2& screen) {
  if (root.Mode() == CanvasMode::ScreenOverlay) {
    screen = canvasPoint * root.ScaleFactor();
    return true;
  }
  const Camera* camera = root.EventCamera();
  if (!camera) return false;
  const Vec3 world = root.GetTransform().TransformPoint(Vec3(canvasPoint, 0.0f));
  const Vec3 p = camera->WorldToScreenPoint(world);
  // A point with no positive depth has no usable place on the screen; ScreenBox then returns an
  // empty box for the whole rectangle.
  if (p.z <= 0.0f) return false;
  screen = Vec2(p.x, p.y);
  return true;
}

}  // namespace

UiRect::UiRect() : UiNode(UiNodeKind::Rect), world_(World::CurrentOrNull()) {}

// Only the settings are copied. The copy's cache key stays 0 while the clock starts at 1, so its
// first CanvasBox call computes afresh.
std::unique_ptr<Component> UiRect::Clone() const {
  auto copy = std::make_unique<UiRect>();
  copy->world_ = world_;
  copy->anchorMin_ = anchorMin_;
  copy->anchorMax_ = anchorMax_;
  copy->pivot_ = pivot_;
  copy->sizeDelta_ = sizeDelta_;
  copy->anchoredPosition_ = anchoredPosition_;
  return copy;
}

void UiRect::Changed() {
  // One counter serves the whole world because a change here can move every rectangle below it.
  // With no world to be found, nothing is raised.
  if (World* world = world_ ? world_ : World::CurrentOrNull()) ++world->Slot<UiLayoutClock>().generation;
}

void UiRect::SetAnchorMin(Vec2 v) {
  if (!Finite(v)) return;
  anchorMin_ = v;
  Changed();
}
void UiRect::SetAnchorMax(Vec2 v) {
  if (!Finite(v)) return;
  anchorMax_ = v;
  Changed();
}
void UiRect::SetAnchors(Vec2 min, Vec2 max) {
  // Each half is checked by itself, so a non-finite min leaves the old min but still lets a finite
  // max through.
  SetAnchorMin(min);
  SetAnchorMax(max);
}
void UiRect::SetPivot(Vec2 v) {
  if (!Finite(v)) return;
  pivot_ = v;
  Changed();
}
void UiRect::SetSizeDelta(Vec2 v) {
  if (!Finite(v)) return;
  sizeDelta_ = v;
  Changed();
}
void UiRect::SetAnchoredPosition(Vec2 v) {
  if (!Finite(v)) return;
  anchoredPosition_ = v;
  Changed();
}
void UiRect::SetOffsetMin(Vec2 v) {
  if (!Finite(v)) return;
  // Has to be read before sizeDelta_ changes, as it is derived from it. With pivot 0.5, size 100
  // and position 0 the offsets are -50 and 50; setting the min to -30 gives size 80 and position
  // 10, and the max is still 10 + 40 = 50.
  const Vec2 max = OffsetMax();
  sizeDelta_ = max - v;
  anchoredPosition_ = v + sizeDelta_ * pivot_;
  Changed();
}
void UiRect::SetOffsetMax(Vec2 v) {
  if (!Finite(v)) return;
  const Vec2 min = OffsetMin();
  sizeDelta_ = v - min;
  anchoredPosition_ = min + sizeDelta_ * pivot_;
  Changed();
}
void UiRect::SetSize(Vec2 size) {
  if (!Finite(size)) return;
  const Transform* parent = GetTransform().Parent();
  const UiRect* parentRect = parent ? parent->Owner().Find<UiRect>() : nullptr;
  const Vec2 parentSize = parentRect ? parentRect->CanvasBox().Size() : Vec2(0.0f);
  // Reverses the size formula in CanvasBox. In a parent 400 wide, anchors 0.25 and 0.75 span 200,
  // so a wanted width of 300 stores a delta of 100. The parent's size is taken as it is now; if it
  // changes later, this rectangle's size follows its anchors.
  SetSizeDelta(size - (anchorMax_ - anchorMin_) * parentSize);
}
void UiRect::Stretch() {
  anchorMin_ = Vec2(0.0f);
  anchorMax_ = Vec2(1.0f);
  sizeDelta_ = Vec2(0.0f);
  anchoredPosition_ = Vec2(0.0f);
  Changed();
}

Canvas* UiRect::RootCanvas() const {
  Canvas* root = nullptr;
  for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
    // Each canvas met on the way up replaces the last, so the topmost one wins over nested ones.
    if (Canvas* c = t->Owner().Find<Canvas>()) root = c;
  }
  return root;
}

UiBox UiRect::CanvasBox() const {
  // Looked up once and kept as pointers, which relies on the slots staying in place.
  if (!screen_) {
    World& world = GetScene().GetWorld();
    screen_ = &world.Slot<Screen>();
    clock_ = &world.Slot<UiLayoutClock>();
  }
  const Screen& screen = *screen_;
  const std::uint64_t generation = clock_->generation;
  const std::uint64_t version = GetTransform().Version();
  // The clock covers changes made through the setters; the transform's version and the screen size
  // catch those that never touch it.
  if (cachedKey_ == generation && cachedVersion_ == version && cachedScreenW_ == screen.Width() &&
      cachedScreenH_ == screen.Height()) {
    return cached_;
  }
  UiBox box;
  const Canvas* canvas = Owner().Find<Canvas>();
  if (canvas && canvas->IsRoot()) {
    if (canvas->Mode() == CanvasMode::ScreenOverlay) {
      const float scale = canvas->ScaleFactor();
      // The canvas fills the screen and its own anchors play no part: 1920 pixels at scale 1.5 are
      // 1280 units. A scale of zero leaves the box empty instead of dividing by it.
      if (scale > 0.0f) box = {0.0f, 0.0f, float(screen.Width()) / scale, float(screen.Height()) / scale};
    } else {
      // Puts the pivot at the origin, where the canvas's transform expects it: size 200 × 100 with
      // pivot 0.5 starts at (-100, -50).
      box = {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
    }
  } else {
    const Transform* parent = GetTransform().Parent();
    const UiRect* parentRect = parent ? parent->Owner().Find<UiRect>() : nullptr;
    // Recurses up to the root canvas, each ancestor answering from its own cache when it can. With
    // a parent from 0 to 400, both anchors at 0.5, delta 100, position 20 and pivot 0.5, the pivot
    // point lands at 220 and the box runs from 170 to 270.
    const UiBox p = parentRect ? parentRect->CanvasBox() : UiBox{};
    const Vec2 a0 = p.Min() + anchorMin_ * p.Size();
    const Vec2 a1 = p.Min() + anchorMax_ * p.Size();
    const Vec2 size = (a1 - a0) + sizeDelta_;
    const Vec2 pivotPoint = a0 + (a1 - a0) * pivot_ + anchoredPosition_;
    const Vec2 min = pivotPoint - size * pivot_;
    box = {min.x, min.y, size.x, size.y};
  }
  cached_ = box;
  cachedKey_ = generation;
  cachedVersion_ = version;
  cachedScreenW_ = screen.Width();
  cachedScreenH_ = screen.Height();
  return box;
}

UiBox UiRect::LocalBox() const {
  const UiBox box = CanvasBox();
  return {-pivot_.x * box.width, -pivot_.y * box.height, box.width, box.height};
}

UiBox UiRect::ScreenBox() const {
  const Canvas* root = RootCanvas();
  if (!root) return {};
  const UiBox box = CanvasBox();
  if (root->Mode() == CanvasMode::ScreenOverlay) {
    const float s = root->ScaleFactor();
    return {box.x * s, box.y * s, box.width * s, box.height * s};
  }
  // A canvas seen at an angle does not project to an upright rectangle, so the result is the
  // bounds of all four projected corners.
  Vec2 lo(INFINITY), hi(-INFINITY);
  for (Vec2 corner : {box.Min(), Vec2(box.x, box.y + box.height), box.Max(), Vec2(box.x + box.width, box.y)}) {
    Vec2 screen;
    if (!CanvasToScreen(*root, corner, screen)) return {};
    lo = glm::min(lo, screen);
    hi = glm::max(hi, screen);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::array<Vec3, 4> UiRect::WorldCorners() const {
  const UiBox box = CanvasBox();
  const std::array<Vec2, 4> corners{box.Min(), Vec2(box.x, box.y + box.height), box.Max(),
                                    Vec2(box.x + box.width, box.y)};
  std::array<Vec3, 4> out{};
  const Canvas* root = RootCanvas();
  for (std::size_t i = 0; i < 4; ++i) {
    if (root && root->Mode() == CanvasMode::WorldSpace) {
      out[i] = root->GetTransform().TransformPoint(Vec3(corners[i], 0.0f));
    } else {
      // Without a root canvas the scale is 0, so all four corners collapse to the origin.
      const float s = root ? root->ScaleFactor() : 0.0f;
      out[i] = Vec3(corners[i] * s, 0.0f);
    }
  }
  return out;
}

bool UiRect::ScreenPointToLocal(Vec2 screenPoint, const Camera* camera, Vec2& local) const {
  if (!Finite(screenPoint)) return false;
  const Canvas* root = RootCanvas();
  if (!root) return false;
  Vec2 canvasPoint;
  if (root->Mode() == CanvasMode::ScreenOverlay) {
    const float s = root->ScaleFactor();
    if (s <= 0.0f) return false;
    canvasPoint = screenPoint / s;
  } else {
    if (!camera) camera = root->EventCamera();
    if (!camera) return false;
    const Ray ray = camera->ScreenPointToRay(screenPoint);
    const Transform& t = root->GetTransform();
    const Vec3 o = t.InverseTransformPoint(ray.origin);
    // Subtracting two transformed points cancels the translation and leaves the direction in
    // canvas space, where the canvas is the plane z = 0.
    const Vec3 d = t.InverseTransformPoint(ray.origin + ray.direction) - o;
    // A ray almost parallel to the plane would make the division below blow up.
    if (std::abs(d.z) < 1e-7f) return false;
    // Solves o.z + along · d.z = 0: from z = -10 with d.z = 0.5 the ray meets the plane at 20. A
    // negative result means the canvas lies behind the ray's start.
    const float along = -o.z / d.z;
    if (along < 0.0f) return false;
    const Vec3 p = o + d * along;
    canvasPoint = Vec2(p.x, p.y);
  }
  const UiBox box = CanvasBox();
  local = canvasPoint - (box.Min() + box.Size() * pivot_);
  return Finite(local);
}

bool UiRect::ContainsScreenPoint(Vec2 screenPoint, const Camera* camera) const {
  Vec2 local;
  // Edges count as inside, so a point on the border shared by two touching rectangles is in both.
  return ScreenPointToLocal(screenPoint, camera, local) && LocalBox().Contains(local);
}

}  // namespace engine
