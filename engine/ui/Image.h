#pragma once
// A filled rectangle: its colour alone, or a sprite (a PNG by resource name, UiSprites)
// multiplied by the colour. With preserve-aspect the sprite keeps its proportions, centred in
// the rectangle. With the radial fill only a sector is drawn: it starts at the top and sweeps
// clockwise through FillAmount × 360°. An image whose sprite cannot be loaded draws nothing.
#include <string>
#include <string_view>

#include "engine/ui/UiVisual.h"

namespace engine {

struct UiSprite;

enum class ImageFill : std::uint8_t { Whole, Radial360 };

class Image : public UiVisual {
 public:
  // Empty clears the sprite.
  void SetSprite(std::string_view name);
  const std::string& SpriteName() const { return sprite_; }
  bool HasSprite() const { return !sprite_.empty(); }
  // The loaded sprite, or null (none set, or it failed to load).
  const UiSprite* Sprite() const;
  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool value) { preserveAspect_ = value; }
  ImageFill Fill() const { return fill_; }
  void SetFill(ImageFill fill) { fill_ = fill; }
  float FillAmount() const { return fillAmount_; }
  // Clamped to 0..1; non-finite values are ignored.
  void SetFillAmount(float amount);

  void BuildGeometry(UiMeshBuilder& mesh, const UiDrawContext& context) override;
  std::unique_ptr<Component> Clone() const override;

 private:
  std::string sprite_;
  bool preserveAspect_ = false;
  ImageFill fill_ = ImageFill::Whole;
  float fillAmount_ = 1.0f;
};

}  // namespace engine
