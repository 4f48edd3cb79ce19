/*
 * Turns the rectangle into one quad or a clockwise fan, textured by the sprite or by the atlas's
 * white texture. BuildGeometry settles texture and box first, since the aspect ratio may shrink
 * the box, and only then picks the shape from the fill settings.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiMeshBuilder.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSprites.h"

namespace engine {

std::unique_ptr<Component> Image::Clone() const {
  auto copy = std::make_unique<Image>();
  CopyVisualTo(*copy);
  copy->sprite_ = sprite_;
  copy->preserveAspect_ = preserveAspect_;
  copy->fill_ = fill_;
  copy->fillAmount_ = fillAmount_;
  return copy;
}

void Image::SetSprite(std::string_view name) {
  sprite_ = std::string(name);
  if (!sprite_.empty()) UiSprites::Current().Load(sprite_);  // warns now, not at the first draw
}

const UiSprite* Image::Sprite() const { return sprite_.empty() ? nullptr : UiSprites::Current().Load(sprite_); }

void Image::SetFillAmount(float amount) {
  if (std::isfinite(amount)) fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::BuildGeometry(UiMeshBuilder& mesh, const UiDrawContext& context) {
  UiBox box = Rect().CanvasBox();
  // Written as negations so that a NaN size is rejected too.
  if (!(box.width > 0.0f) || !(box.height > 0.0f)) return;
  std::uint32_t texture = 0;
  Vec2 uvMin(0.0f), uvMax(1.0f);
  if (!sprite_.empty()) {
    const UiSprite* sprite = Sprite();
    if (!sprite) return;
    texture = sprite->texture;
    if (preserveAspect_ && sprite->height > 0) {
      const float aspect = float(sprite->width) / float(sprite->height);
      Vec2 size = box.Size();
      // A square sprite in a 200 × 100 box: 2 > 1, so the width drops to 100 and the sprite spans
      // x from 50 to 150.
      if (size.x / size.y > aspect) {
        size.x = size.y * aspect;
      } else {
        size.y = size.x / aspect;
      }
      const Vec2 min = box.Center() - size * 0.5f;
      box = {min.x, min.y, size.x, size.y};
    }
  } else {
    const UiGlyphAtlas& atlas = context.atlas ? *context.atlas : UiGlyphAtlas::Current();
    texture = atlas.WhiteTexture();
    // Both corners share one texture point, so the quad shows the plain colour.
    uvMin = uvMax = atlas.WhiteUv();
  }
  Color color = EffectiveColor();
  color.a *= context.alpha;

  // A full radial fill is the same shape as a whole one and takes the cheaper quad.
  if (fill_ == ImageFill::Whole || fillAmount_ >= 1.0f) {
    mesh.Quad(box.Min(), box.Max(), uvMin, uvMax, color, texture);
    return;
  }
  if (fillAmount_ <= 0.0f) return;

  // A fan from the centre: the boundary points at the start angle, at every corner passed and
  // at the end angle, angles measured clockwise from straight up.
  const Vec2 centre = box.Center();
  const Vec2 half = box.Size() * 0.5f;
  // Follows a ray from the centre to the nearer side. At angle 0, d.x is 0, so tx is infinite and
  // ty gives the middle of the top edge; the threshold avoids dividing by almost nothing.
  auto boundary = [&](float angle) {
    const Vec2 d(std::sin(angle), std::cos(angle));
    const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : INFINITY;
    const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : INFINITY;
    return centre + d * std::min(tx, ty);
  };
  const float twoPi = 6.2831853f;
  const float end = fillAmount_ * twoPi;
  std::vector<Vec2> points{centre, boundary(0.0f)};
  // Corner angles, clockwise from up: top-right, bottom-right, bottom-left, top-left.
  const float cornerAngles[4] = {std::atan2(half.x, half.y), twoPi * 0.5f - std::atan2(half.x, half.y),
                                 twoPi * 0.5f + std::atan2(half.x, half.y), twoPi - std::atan2(half.x, half.y)};
  // Half fill of a square ends at 180°, past the corners at 45° and 135°, so the fan has five
  // points: centre, top, two corners, bottom.
  for (float corner : cornerAngles) {
    if (corner < end) points.push_back(boundary(corner));
  }
  points.push_back(boundary(end));
  std::vector<Vec2> uvs;
  uvs.reserve(points.size());
  for (const Vec2& p : points) {
    const Vec2 t = (p - box.Min()) / box.Size();
    // v runs down while y runs up, so the box's top edge takes uvMin.y.
    uvs.push_back(Vec2(uvMin.x + (uvMax.x - uvMin.x) * t.x, uvMax.y - (uvMax.y - uvMin.y) * t.y));
  }
  mesh.Fan(points, uvs, color, texture);
}

}  // namespace engine
