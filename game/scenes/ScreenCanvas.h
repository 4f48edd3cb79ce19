#pragma once
// What every screen scene starts from, as a scene file would hold it: a camera clearing to the
// kit's background, a screen canvas "Canvas" with a pointer raycaster, the scene's event
// system, and "Canvas/SafeArea" kept inside the device's safe area.
#include "engine/core/Entity.h"

namespace engine {
class Scene;
}

namespace game {

struct ScreenCanvas {
  engine::Entity* canvas = nullptr;
  engine::Entity* safeArea = nullptr;
};

ScreenCanvas BuildScreenCanvas(engine::Scene& scene);

}  // namespace game
