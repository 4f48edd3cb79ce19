/*
 * Widens the vertical field of view on narrow screens so that the horizontal view stays as wide as
 * at 16:9, using the screen's current aspect after each frame.
 */
#include "game/presentation/PlainArenaFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace game {
namespace {
constexpr float WideAspect = 16.0f / 9.0f;
}

float PlainArenaFraming::FieldOfViewFor(float aspect, float wideFieldOfView, float maximumFieldOfView) {
  if (!std::isfinite(aspect) || aspect <= 0.0f) return wideFieldOfView;
  const float wideTan = std::tan(wideFieldOfView * engine::Deg2Rad * 0.5f);
  const float horizontalTan = wideTan * WideAspect;
  // Dividing the 16:9 horizontal tangent by the aspect gives the vertical one: 45° on a 4:3 screen
  // gives 0.736 / 1.333 = 0.552, about 57.8°.
  const float needed = 2.0f * std::atan(horizontalTan / aspect) * engine::Rad2Deg;
  return std::clamp(needed, wideFieldOfView, std::max(wideFieldOfView, maximumFieldOfView));
}

void PlainArenaFraming::OnAfterFrame() {
  if (!camera_) camera_ = Find<engine::Camera>();
  engine::Camera* camera = camera_.Get();
  if (!camera) return;
  const float aspect = GetScene().GetWorld().Slot<engine::Screen>().Aspect();
  camera->SetFieldOfView(FieldOfViewFor(aspect, wideFieldOfView, maximumFieldOfView));
}

}  // namespace game
