#pragma once
// "NetworkParticipant", the networked wizard every peer registers by that name (in the same
// order on every peer): the shared participant assembly with a network identity, the pose
// synchronisation (set up by the participant as it spawns), the local input (gated by the
// participant: only the owner's human seat ever takes input), the networked participant holding
// every upgrade the shipped pool can offer, and, with the view, the same wizard look and status
// overlays as the offline seats.
#include <memory>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {
class Entity;
class Scene;
class Transform;
}  // namespace engine

namespace netcode {
class NetworkManager;
}

namespace game {

class INetworkProjectileSpawner;
class ProjectileTemplate;

class NetworkParticipantTemplate {
 public:
  static constexpr std::string_view Name = "NetworkParticipant";

  struct Options {
    bool view = true;
    engine::Ref<engine::Entity> camera;  // the mouse aims through it; none headless
    // The host's networked projectiles; without one every peer flies local projectiles.
    std::shared_ptr<INetworkProjectileSpawner> projectileSpawner;
  };

  static engine::Entity& Build(engine::Scene& scene, engine::Transform* parent, const Options& options,
                               const std::shared_ptr<const ProjectileTemplate>& projectile);
  // False when a template of that name is already registered or the peer is running.
  static bool Register(netcode::NetworkManager& manager, Options options);
};

}  // namespace game
