/*
 * Registers enabled canvases with the world's UiSystem and works out which canvas governs a nested
 * one. Mode, scale and text density come from the topmost canvas, found by RootCanvas, so a nested
 * canvas's own mode and density have no effect on them. Drawing order comes from SortingCanvas,
 * which can stop lower down at an overriding canvas.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void Canvas::OnWake() {
  Owner().FindOrAdd<UiRect>();
  // A new canvas can become the root for what lies below it, which changes the scale there.
  ++GetScene().GetWorld().Slot<UiLayoutClock>().generation;
  UiSystem::Current().EnsureInstalled();
}

void Canvas::OnEnabled() { GetScene().GetWorld().Slot<UiSystem>().AddCanvas(*this); }

void Canvas::OnDisabled() { GetScene().GetWorld().Slot<UiSystem>().RemoveCanvas(*this); }

void Canvas::SetMode(CanvasMode mode) {
  mode_ = mode;
  // The mode can be set with no current world; the clock is then left alone.
  if (World* world = World::CurrentOrNull()) ++world->Slot<UiLayoutClock>().generation;
}

void Canvas::SetEventCamera(Camera* camera) { eventCamera_ = camera; }

Camera* Canvas::EventCamera() const {
  if (Camera* camera = eventCamera_.Get()) return camera;
  return Camera::MainOf(GetScene());
}

void Canvas::SetWorldPixelsPerUnit(float value) {
  // Zero, negative and non-finite values keep the old density; 100 is stored as 64.
  if (std::isfinite(value) && value > 0.0f) worldPixelsPerUnit_ = std::min(value, 64.0f);
}

bool Canvas::IsRoot() const {
  const Transform* parent = GetTransform().Parent();
  return !parent || !parent->Owner().FindInParents<Canvas>();
}

const Canvas* Canvas::RootCanvas() const {
  const Canvas* root = this;
  for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
    // Overwritten at each canvas on the way up, so the topmost one wins, not the nearest.
    if (const Canvas* c = t->Owner().Find<Canvas>()) root = c;
  }
  return root;
}

Canvas* Canvas::RootCanvas() { return const_cast<Canvas*>(static_cast<const Canvas*>(this)->RootCanvas()); }

const Canvas* Canvas::SortingCanvas() const {
  if (overrideSorting_) return this;
  for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
    // The nearest canvas above decides by the same rule, so an overriding one halfway up ends the
    // climb.
    if (const Canvas* c = t->Owner().Find<Canvas>()) return c->SortingCanvas();
  }
  return this;
}

float Canvas::ScaleFor(int width, int height) {
  if (width <= 0 || height <= 0) return 0.0f;
  // Geometric mean of the two ratios: 3840 × 1080 gives √(2 · 1) ≈ 1.41.
  return std::sqrt((float(width) / ReferenceWidth) * (float(height) / ReferenceHeight));
}

float Canvas::ScaleFactor() const {
  const Canvas* root = RootCanvas();
  if (root->mode_ == CanvasMode::WorldSpace) return 1.0f;
  const Screen& screen = GetScene().GetWorld().Slot<Screen>();
  return ScaleFor(screen.Width(), screen.Height());
}

float Canvas::PixelDensity() const {
  const Canvas* root = RootCanvas();
  return root->mode_ == CanvasMode::WorldSpace ? root->worldPixelsPerUnit_ : ScaleFactor();
}

std::unique_ptr<Component> Canvas::Clone() const {
  auto copy = std::make_unique<Canvas>();
  copy->mode_ = mode_;
  copy->sortingOrder_ = sortingOrder_;
  copy->overrideSorting_ = overrideSorting_;
  copy->eventCamera_ = eventCamera_;
  copy->worldPixelsPerUnit_ = worldPixelsPerUnit_;
  return copy;
}

std::unique_ptr<Component> UiRaycaster::Clone() const { return std::make_unique<UiRaycaster>(); }

}  // namespace engine
