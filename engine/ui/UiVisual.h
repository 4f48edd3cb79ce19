#pragma once
// Something drawn on a canvas inside its object's rectangle (Image, Label). It has a colour,
// a tint the controls use for their transitions (multiplied in), and a hit-target flag: only
// hit targets take pointers, and a hit target takes them even where it is fully transparent.
// Visuals draw in hierarchy order: an object's visuals, then its children in sibling order,
// later ones on top.
#include "engine/ui/UiNode.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Color.h"

namespace engine {

class UiGlyphAtlas;
class UiMeshBuilder;
class UiRect;

// What a visual needs to know while it draws.
struct UiDrawContext {
  float alpha = 1.0f;         // of the groups (and disabled controls) above
  float pixelDensity = 1.0f;  // output pixels per canvas unit (text is rasterised at this size)
  bool screen = true;         // on a screen canvas (pixel snapping applies)
  UiGlyphAtlas* atlas = nullptr;  // the world's (null: UiGlyphAtlas::Current())
};

class UiVisual : public UiNode {
 public:
  UiVisual() : UiNode(UiNodeKind::Visual) {}
  void OnWake() override;

  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  bool IsHitTarget() const { return hitTarget_; }
  void SetHitTarget(bool value) { hitTarget_ = value; }
  Color Tint() const { return tint_; }
  void SetTint(const Color& tint) { tint_ = tint; }
  // The colour drawn: colour × tint.
  Color EffectiveColor() const;

  UiRect& Rect() const;

  virtual void BuildGeometry(UiMeshBuilder& mesh, const UiDrawContext& context) = 0;
  // Whether a point in canvas units lies on this visual (its rectangle by default).
  virtual bool HitTest(Vec2 canvasPoint) const;

 protected:
  // The visual's own settings onto a clone (the derived Clone adds its own).
  void CopyVisualTo(UiVisual& copy) const;

 private:
  Color color_ = Color::White();
  Color tint_ = Color::White();
  bool hitTarget_ = true;
  mutable Ref<UiRect> rect_;
};

}  // namespace engine
