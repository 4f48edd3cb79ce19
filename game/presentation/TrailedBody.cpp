/*
 * Shows, moves and hides a body through its object's active flag, which is also the record of
 * whether it was already shown.
 */
#include "game/presentation/TrailedBody.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/render/TrailRenderer.h"

namespace game {

void TrailedBody::ShowAt(engine::Entity& body, engine::TrailRenderer* trail, const engine::Vec3& position) {
  if (!engine::IsFinite(position)) {
    Hide(body);
    return;
  }
  // Has to be read before SetActive below changes it.
  const bool fresh = !body.ActiveSelf();
  body.GetTransform().SetPosition(position);
  if (!fresh) return;
  body.SetActive(true);
  if (trail) trail->Clear();
}

void TrailedBody::Hide(engine::Entity& body) {
  if (body.ActiveSelf()) body.SetActive(false);
}

}  // namespace game
