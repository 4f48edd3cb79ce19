#pragma once
// The one wizard assembly both arenas build, offline seat by seat and online as the networked
// participant template: identity, body (an upright capsule standing on the floor), command
// source, movement, loadout, caster with its executors, spell state, health, impact, knockback,
// elimination, and the "VisualRoot" child with the nameplate anchor "ParticipantLabel". The
// local input (keyboard and mouse aiming on the floor plane through a camera, touch, and the
// switch between them) is added where a human may play the seat.
#include <memory>
#include <string>

namespace engine {
class Entity;
class Scene;
class Transform;
}  // namespace engine

namespace game {

class ProjectileTemplate;

inline constexpr float ParticipantBodyRadius = 0.5f;
inline constexpr float ParticipantBodyHeight = 2.0f;

engine::Entity& BuildParticipantAssembly(engine::Scene& scene, const std::string& name, engine::Transform* parent,
                                         const std::shared_ptr<const ProjectileTemplate>& projectile);
// `camera` (may be null headless) is the one the mouse aims through.
void AddParticipantInput(engine::Entity& participant, engine::Entity* camera);
// The projectile every wizard casts; with `view`, dressed in the look of its spell.
std::shared_ptr<const ProjectileTemplate> MakeParticipantProjectile(bool view);

}  // namespace game
