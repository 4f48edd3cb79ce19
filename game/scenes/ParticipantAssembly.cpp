/*
 * Assembles a wizard entity from its body, gameplay and spell components, and supplies its local
 * input and projectile template separately. The assembly leaves the seat's id, placement and
 * choice of bot or human to the caller, so the same build fits any seat. AddParticipantInput works
 * on an entity that is already built. The projectile template is passed as a shared pointer to
 * const, so one template can serve several participants.
 */
#include "game/scenes/ParticipantAssembly.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/KnockbackFeedback.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/presentation/ProjectileLook.h"
#include "game/scenes/WizardVisualWiring.h"
#include "game/spells/AreaSpellExecutor.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"

namespace game {
namespace {

// The walkable top of every ground box and of the fixed platform.
constexpr float FloorHeight = 0.5f;

void AddBody(engine::Entity& go) {
  go.AddWith<engine::Rigidbody>([](engine::Rigidbody& body) {
    body.mass = 1.0f;
    // Keeps the capsule upright: hits and collisions can move the body but not tip it over.
    body.FreezeRotation(true);
    body.interpolate = true;
  });
  go.AddWith<engine::CapsuleCollider>([](engine::CapsuleCollider& capsule) {
    capsule.radius = ParticipantBodyRadius;
    capsule.height = ParticipantBodyHeight;
  });
}

}  // namespace

engine::Entity& BuildParticipantAssembly(engine::Scene& scene, const std::string& name, engine::Transform* parent,
                                         const std::shared_ptr<const ProjectileTemplate>& projectile) {
  auto& go = scene.CreateEntity(name, parent);
  go.Add<ParticipantIdentity>();
  AddBody(go);
  go.Add<ParticipantCommandSource>();
  go.Add<PlayerMovement>();
  go.Add<SpellLoadout>();
  go.Add<SpellCaster>();
  go.Add<ParticipantSpellState>();
  go.AddWith<ProjectileSpellExecutor>([&](ProjectileSpellExecutor& executor) { executor.Configure(projectile); });
  go.Add<AreaSpellExecutor>();
  go.Add<MovementSpellExecutor>();
  go.Add<ParticipantHealth>();
  go.Add<PlayerImpact>();
  go.Add<KnockbackReceiver>();
  go.Add<KnockbackFeedback>();
  go.Add<PlayerElimination>();
  // Code that adds overlays later finds this child by the name "VisualRoot". Renamed here alone,
  // it would no longer be found, and a second, empty root would be created beside it.
  auto& root = scene.CreateEntity("VisualRoot", &go.GetTransform());
  auto& label = scene.CreateEntity("ParticipantLabel", &root.GetTransform());
  label.GetTransform().SetLocalPosition({0.0f, WizardNameplateHeight, 0.0f});
  return go;
}

// Both input controllers are added before the mode controller, which takes pointers to them. All
// three live on the same participant.
void AddParticipantInput(engine::Entity& participant, engine::Entity* camera) {
  auto& keyboard = participant.AddWith<PlayerInputController>([&](PlayerInputController& input) {
    input.aimCamera = camera ? camera->Find<engine::Camera>() : nullptr;
    // The aiming plane is fixed at the floor's top, 0.5, and does not follow the participant's own
    // height.
    input.aimPlaneHeight = FloorHeight;
  });
  auto& touch = participant.Add<MobileInputController>();
  participant.AddWith<InputModeController>([&](InputModeController& mode) {
    mode.Configure(&keyboard, &touch, nullptr);
  });
}

std::shared_ptr<const ProjectileTemplate> MakeParticipantProjectile(bool view) {
  auto projectile = std::make_shared<ProjectileTemplate>();
  projectile->name = "Projectile";
  projectile->colliderRadius = 0.3f;
  // Every projectile carries a trail and a "FireCore" and takes the look of its spell in flight.
  if (view) {
    // Without a view both hooks stay unset, so the template carries only its name and its collider
    // radius of 0.3. They must be set here, since callers receive the template as const.
    projectile->dress = ProjectileLook::Dress;
    projectile->style = ProjectileLook::Style;
  }
  return projectile;
}

}  // namespace game
