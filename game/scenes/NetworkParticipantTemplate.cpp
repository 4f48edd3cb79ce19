/*
 * Builds the networked wizard and registers that build as a factory under its name. Register
 * prepares the projectile template once, and the factory then calls Build for each spawn. Build
 * starts from the shared participant assembly and adds network identity, input, optional visuals
 * and, last, the participant with its upgrades.
 */
#include "game/scenes/NetworkParticipantTemplate.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/scenes/ParticipantAssembly.h"
#include "game/scenes/ParticipantOverlayWiring.h"
#include "game/scenes/WizardVisualWiring.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"

namespace game {

engine::Entity& NetworkParticipantTemplate::Build(engine::Scene& scene, engine::Transform* parent, const Options& options,
                                                  const std::shared_ptr<const ProjectileTemplate>& projectile) {
  engine::Entity& go = BuildParticipantAssembly(scene, std::string(Name), parent, projectile);
  // An assembly without an executor is left as it is, and so is every executor when no spawner was
  // given.
  if (options.projectileSpawner) {
    if (auto* executor = go.Find<ProjectileSpellExecutor>()) executor->Configure(projectile, options.projectileSpawner);
  }
  go.Add<netcode::NetworkObject>();
  go.Add<netcode::NetworkTransform>();
  AddParticipantInput(go, options.camera.Get());
  if (options.view) {
    WireWizardSeat(scene, go, false);
    WireParticipantOverlay(scene, go);
  }
  go.AddWith<NetworkParticipant>([](NetworkParticipant& participant) {
    // If the catalogue does not load, the participant is still added, with no upgrades configured.
    if (const auto catalog = SpellUpgradeCatalog::Load()) {
      participant.ConfigureUpgradeCatalog({catalog->Upgrades().begin(), catalog->Upgrades().end()});
    }
  });
  return go;
}

bool NetworkParticipantTemplate::Register(netcode::NetworkManager& manager, Options options) {
  if (options.view) RegisterWizardBindings(manager.GetScene());
  // Made once and captured with the options, so all wizards of this peer share one projectile
  // template and the spawner stays alive with the factory.
  auto projectile = MakeParticipantProjectile(options.view);
  return manager.RegisterTemplate(std::string(Name), [options, projectile](engine::Scene& scene, engine::Transform* parent) {
    return &Build(scene, parent, options, projectile);
  });
}

}  // namespace game
