/*
 * Builds the objects and the connected match that the participant tests run on. The constructor
 * gives each peer the same templates and scene props, connects the clients, then puts a recording
 * round controller and a hub on the host. The spawn calls instantiate the participant template
 * there, handing over the shared registry and that controller, so both must exist first. An id is
 * taken in the registry before anything is instantiated, so a refusal leaves no stray object
 * behind. Work on the host's world runs inside the scope that Enter() returns.
 */
#include "tests/netmatch/NetworkParticipantMatch.h"

#include <stdexcept>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/netmatch/NetworkMobileHudBinder.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"

namespace game::test {

// NetworkParticipant is added last, once its sibling components and the VisualRoot child exist.
// The child's name matters: the camera test looks it up as the expected camera target.
engine::Entity* BuildParticipantObject(engine::Scene& scene, engine::Transform* parent) {
  engine::Entity& go = scene.CreateEntity("Participant", parent);
  go.Add<netcode::NetworkObject>();
  go.Add<ParticipantIdentity>();
  auto& body = go.Add<engine::Rigidbody>();
  body.FreezeRotation(true);
  auto& capsule = go.Add<engine::CapsuleCollider>();
  capsule.radius = 0.5f;
  capsule.height = 2.0f;
  go.Add<ParticipantCommandSource>();
  go.Add<PlayerMovement>();
  go.Add<SpellLoadout>();
  go.Add<SpellCaster>();
  go.Add<ParticipantSpellState>();
  go.Add<ParticipantHealth>();
  go.Add<PlayerImpact>();
  go.Add<KnockbackReceiver>();
  go.Add<PlayerElimination>();
  go.Add<netcode::NetworkTransform>();
  go.Add<PlayerInputController>();
  go.Add<MobileInputController>();
  go.Add<InputModeController>();
  scene.CreateEntity("VisualRoot", &go.GetTransform());
  go.Add<NetworkParticipant>();
  return &go;
}

engine::Entity* BuildHubObject(engine::Scene& scene, engine::Transform* parent) {
  engine::Entity& go = scene.CreateEntity("Hub", parent);
  go.Add<netcode::NetworkObject>();
  go.Add<NetworkMatchHub>();
  return &go;
}

ParticipantMatch::ParticipantMatch(int clients, const netcode::LinkConditions& link, std::uint32_t seed)
    : net(nettest::TransportKind::Memory, seed) {
  net.resourcesDir = ORVELLE_TEST_RESOURCES_DIR;
  // The bound is inclusive because index 0 is the host: two clients make three peers, "host",
  // "client1" and "client2".
  for (int i = 0; i <= clients; ++i) {
    net.AddPeer(i == 0 ? "host" : "client" + std::to_string(i), [](netcode::NetworkManager& m) {
      // Host and clients register the same builders, so a client's copy carries the same
      // components as the host's object.
      m.RegisterTemplate("NetworkMatchHub", BuildHubObject);
      m.RegisterTemplate(ParticipantTemplate, BuildParticipantObject);
      engine::Entity& floor = m.GetScene().CreateEntity("Floor");
      // A box 1 high centred at y -0.5 has its top at y 0, which a capsule 2 high touches when it
      // is centred at the spawn height of 1.
      floor.GetTransform().SetPosition({0, -0.5f, 0});
      floor.Add<engine::BoxCollider>().size = {40, 1, 40};
      m.GetScene().CreateEntity("Arena Camera").Add<ArenaCameraController>();
      engine::Entity& hud = m.GetScene().CreateEntity("Touch HUD");
      hud.Add<NetworkMobileHudBinder>().hudRoot = engine::Ref<engine::Entity>(&hud);
    });
  }
  // Set before StartMatch, so connecting already happens under these conditions.
  net.Network()->SetConditions(link, link);
  if (!net.StartMatch(clients)) throw std::runtime_error("the match did not connect");
  auto scope = net.Host().Enter();
  engine::Scene& scene = net.Host().M().GetScene();
  roundController = &scene.CreateEntity("Round").Add<RecordingRoundController>();
  engine::Entity* hub = net.Host().M().Instantiate("NetworkMatchHub");
  hub->Find<netcode::NetworkObject>()->Spawn();
  hostHub = hub->Find<NetworkMatchHub>();
}

// Returns null when the registry refuses the pair, for example an id outside its range or already
// taken. Server configuration and loadout are set before the spawn; the published id and the round
// flag follow it.
NetworkParticipant* ParticipantMatch::SpawnHuman(netcode::ClientId client, const PlayerLoadout& loadout) {
  auto scope = net.Host().Enter();
  const ParticipantId id(static_cast<std::int32_t>(client));
  if (!registry->TryBind(client, id)) return nullptr;
  // Ids 0 to 3 stand at x 0, 2, 4 and 6, so capsules of radius 0.5 start clear of each other.
  engine::Entity* object = net.Host().M().Instantiate(ParticipantTemplate, engine::Vec3(2.0f * id.Value, 1.0f, 0.0f));
  auto* participant = object->Find<NetworkParticipant>();
  participant->ConfigureServer(id, nullptr, registry, engine::Ref<NetworkRoundController>(roundController), false);
  participant->ConfigureInitialLoadout(loadout);
  object->Find<netcode::NetworkObject>()->SpawnAsPlayerObject(client);
  participant->ServerPublishParticipantId();
  participant->ServerSetActiveInRound(true);
  return participant;
}

// A bot reserves its id instead of binding a client, and is spawned without being any client's
// player object.
NetworkParticipant* ParticipantMatch::SpawnBot(int idValue) {
  auto scope = net.Host().Enter();
  const ParticipantId id(idValue);
  if (!registry->TryReserveBot(id)) return nullptr;
  engine::Entity* object = net.Host().M().Instantiate(ParticipantTemplate, engine::Vec3(2.0f * id.Value, 1.0f, 0.0f));
  auto* participant = object->Find<NetworkParticipant>();
  participant->ConfigureServer(id, nullptr, registry, engine::Ref<NetworkRoundController>(roundController), true);
  object->Find<netcode::NetworkObject>()->Spawn();
  participant->ServerPublishParticipantId();
  participant->ServerSetBot(true);
  participant->ServerSetActiveInRound(true);
  return participant;
}

// Copies on different peers share the network object id, which is the key for this lookup.
NetworkParticipant* ParticipantMatch::On(nettest::Peer& peer, const NetworkParticipant& hostCopy) {
  auto* object = peer.M().FindSpawned(hostCopy.NetworkObjectId());
  return object ? object->Owner().Find<NetworkParticipant>() : nullptr;
}

// The hub and the controller each hold the phase, so both are set together. Clients see the change
// only after the network has run, hence the Settle() that tests place between this call and a
// client check.
void ParticipantMatch::SetPhase(RoundState phase) {
  auto scope = net.Host().Enter();
  hostHub->SetPhase(phase);
  roundController->SetState(phase);
}

}  // namespace game::test
