#pragma once
// `--autoplay` on a client of "NetworkPrototypeArena": a bot plays this device's seat through
// the real online path once the seat spawns (NetworkClientAutoplay). On the host it does
// nothing; the director drives the host's seats.
namespace engine {
class Entity;
class Scene;
}  // namespace engine

namespace game {

// Adds "ClientAutoplay" to the scene; call it once, from the builder, when autoplay is asked.
engine::Entity& WireClientAutoplay(engine::Scene& scene);

}  // namespace game
