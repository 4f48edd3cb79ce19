/*
 * Keeps the last finite position in `previous` and, after each frame, uses the step from there to
 * aim the core and a sine of game time to set its length. OnWake has to run first, because it
 * fills the unset references and seeds `previous`.
 */
#include "game/presentation/FireOrbPresentation.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/TrailRenderer.h"

namespace game {

void FireOrbPresentation::OnWake() {
  if (!core) core = Owner().FindChild("FireCore");
  if (!trail) trail = Find<engine::TrailRenderer>();
  ApplyFlameColours();
  if (engine::TrailRenderer* t = trail.Get()) {
    t->SetTime(WakeTrailTime);
    t->SetMinVertexDistance(WakeMinVertexDistance);
  }
  previous = GetTransform().Position();
}

void FireOrbPresentation::ApplyFlameColours() {
  if (engine::TrailRenderer* t = trail.Get()) {
    t->SetStartColor(TrailStart);
    t->SetEndColor(TrailEnd);
  }
}

void FireOrbPresentation::ShowCore(bool shown) {
  // Returning on no change means the core's active state is written only at a switch.
  if (coreHidden_ == !shown) return;
  coreHidden_ = !shown;
  if (engine::Entity* c = core.Get()) c->SetActive(shown);
}

void FireOrbPresentation::OnAfterFrame() {
  const engine::Vec3 position = GetTransform().Position();
  if (!engine::IsFinite(position)) {
    ShowCore(false);
    if (engine::TrailRenderer* t = trail.Get()) t->Clear();
    return;
  }
  ShowCore(true);
  // OnWake stores the position unchecked, so a non-finite start gives a zero step here instead of
  // a broken rotation.
  const engine::Vec3 d = engine::IsFinite(previous) ? position - previous : engine::Vec3(0.0f);
  previous = position;
  engine::Entity* c = core.Get();
  if (!c) return;
  engine::Transform& t = c->GetTransform();
  // Steps shorter than about 0.003 units (the limit is on the squared length) keep the last
  // heading, since a near-zero step has no usable direction.
  if (engine::SqrMagnitude(d) > 0.00001f) t.SetRotation(engine::LookRotation(d, engine::Up));
  const float time = GetScene().GetWorld().GetTime().GameTime();
  t.SetLocalScale({0.6f, 0.6f, 1.3f + 0.06f * std::sin(20.0f * time)});
}

}  // namespace game
