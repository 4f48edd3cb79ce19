/*
 * Placement and turning are separate: the height is written on waking and on Configure, the
 * rotation after each frame.
 */
#include "game/presentation/BillboardLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace game {

void BillboardLabel::OnWake() { Place(); }

void BillboardLabel::Configure(float configuredHeight) {
  labelHeight = std::isfinite(configuredHeight) ? std::max(0.0f, configuredHeight) : 0.0f;
  Place();
}

void BillboardLabel::Place() {
  // Checked again because labelHeight is public and may be set without Configure; -0.5 gives 0.
  // The sideways offsets are reset to 0 too.
  const float height = std::isfinite(labelHeight) ? std::max(0.0f, labelHeight) : 0.0f;
  GetTransform().SetLocalPosition(engine::Vec3(0.0f, height, 0.0f));
}

void BillboardLabel::OnAfterFrame() {
  const engine::Camera* camera = targetCamera.Get();
  if (!camera) camera = engine::Camera::MainOf(GetScene());
  if (!camera) return;
  const engine::Quat rotation = camera->Owner().GetTransform().Rotation();
  // A non-finite camera rotation is skipped and the label keeps its last one.
  if (engine::IsFinite(rotation)) GetTransform().SetRotation(rotation);
}

}  // namespace game
