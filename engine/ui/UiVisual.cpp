/*
 * Gives visuals their shared behaviour: waking ensures a rectangle and the installed draw-list
 * builder, and hit tests default to that rectangle.
 */
#include "engine/ui/UiVisual.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiVisual::CopyVisualTo(UiVisual& copy) const {
  copy.color_ = color_;
  copy.tint_ = tint_;
  copy.hitTarget_ = hitTarget_;
}

void UiVisual::OnWake() {
  Rect();
  UiSystem::Current().EnsureInstalled();
}

// Caches the rectangle; an empty reference is refilled by finding or adding one on the owner.
UiRect& UiVisual::Rect() const {
  if (UiRect* rect = rect_.Get()) return *rect;
  UiRect& rect = Owner().FindOrAdd<UiRect>();
  rect_ = &rect;
  return rect;
}

Color UiVisual::EffectiveColor() const { return color_ * tint_; }

bool UiVisual::HitTest(Vec2 canvasPoint) const { return Rect().CanvasBox().Contains(canvasPoint); }

}  // namespace engine
