#pragma once
// A surface the user interface is drawn on, on the object whose rectangle is its root.
//  - ScreenOverlay: drawn over the 3D frame; its rectangle is the whole screen, measured in
//    units of a 1920 × 1080 reference screen scaled by √((width / 1920)·(height / 1080)).
//  - WorldSpace: a flat panel in the scene, drawn with the 3D pass; its root rectangle is its
//    own size delta around the pivot, in the object's local space (units × the object's scale).
// A canvas under another canvas belongs to it: it draws in its parent's order unless it
// overrides the sorting, when it draws (and takes pointers) at its own sorting order. Canvases
// with higher sorting orders draw above and take the pointer first; screen canvases are above
// every world-space canvas. Pointers reach a canvas's controls only through a UiRaycaster on a
// canvas at or above them.
#include "engine/ui/UiNode.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Camera;
class UiRect;

enum class CanvasMode { ScreenOverlay, WorldSpace };

class Canvas : public UiNode {
 public:
  Canvas() : UiNode(UiNodeKind::Canvas) {}
  static constexpr float ReferenceWidth = 1920.0f;
  static constexpr float ReferenceHeight = 1080.0f;

  void OnWake() override;
  void OnEnabled() override;
  void OnDisabled() override;

  CanvasMode Mode() const { return mode_; }
  void SetMode(CanvasMode mode);
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  bool OverrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool value) { overrideSorting_ = value; }
  // The camera that pointers on a world-space canvas come through; the main camera when unset.
  Camera* EventCamera() const;
  void SetEventCamera(Camera* camera);
  // Rasterising density of text on a world-space canvas, pixels per canvas unit.
  float WorldPixelsPerUnit() const { return worldPixelsPerUnit_; }
  void SetWorldPixelsPerUnit(float value);

  bool IsRoot() const;
  Canvas* RootCanvas();
  const Canvas* RootCanvas() const;
  // The canvas whose order this one draws in: itself when root or overriding, else its
  // parent's sorting canvas.
  const Canvas* SortingCanvas() const;
  int EffectiveSortingOrder() const { return SortingCanvas()->sortingOrder_; }

  // Screen pixels per canvas unit for a screen canvas (0 while the screen has no area); 1 for a
  // world-space canvas. Taken from the root canvas.
  float ScaleFactor() const;
  // The scale for a screen of width × height pixels.
  static float ScaleFor(int width, int height);
  // Pixels per unit for rasterising text: the scale factor on screen, WorldPixelsPerUnit in
  // the world.
  float PixelDensity() const;

  std::unique_ptr<Component> Clone() const override;

 private:
  CanvasMode mode_ = CanvasMode::ScreenOverlay;
  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
  Ref<Camera> eventCamera_;
  float worldPixelsPerUnit_ = 2.0f;
};

// Lets pointers reach the controls of the canvas on the same object (and of the canvases
// below it that draw in its order).
class UiRaycaster : public UiNode {
 public:
  UiRaycaster() : UiNode(UiNodeKind::Raycaster) {}
  std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
