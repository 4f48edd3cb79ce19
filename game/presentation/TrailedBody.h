#pragma once
// A body that drops into view with a trail behind it (the falling meteor over a marked
// wizard). Showing it afresh moves it to its place first and only then forgets the trail, so
// the first frame draws no streak from wherever the body was last seen; a body already shown
// just moves and keeps its trail. A place that is not finite hides the body: nothing is drawn.
#include "engine/core/Math.h"

namespace engine {
class Entity;
class TrailRenderer;
}  // namespace engine

namespace game {

struct TrailedBody {
  // Shows `body` at `position` (its trail may be null).
  static void ShowAt(engine::Entity& body, engine::TrailRenderer* trail, const engine::Vec3& position);
  static void Hide(engine::Entity& body);
};

}  // namespace game
