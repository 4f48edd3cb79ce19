/*
 * Creates an object carrying the autoplay component; nothing looks for an existing one, so each
 * call adds another.
 */
#include "game/scenes/ClientAutoplayWiring.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/netmatch/NetworkClientAutoplay.h"

namespace game {

engine::Entity& WireClientAutoplay(engine::Scene& scene) {
  engine::Entity& driver = scene.CreateEntity("ClientAutoplay");
  driver.Add<NetworkClientAutoplay>();
  return driver;
}

}  // namespace game
