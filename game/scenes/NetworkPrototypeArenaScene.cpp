/*
 * Assembles the network match scene in one pass. Build makes each group of objects, records plain
 * pointers to them in Objects and hands that struct to the next step, so the order of its calls is
 * a chain of dependencies: camera, arena and match, status label, network object, then view,
 * session, HUD and screens. The scene keeps the entities; Objects only points at them. Register
 * stores the same Build under the scene's name.
 */
#include "game/scenes/NetworkPrototypeArenaScene.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkPeerReads.h"
#include "game/netmatch/NetworkProjectileSpawner.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/presentation/PlainArenaStage.h"
#include "game/scenes/ArenaCameraRig.h"
#include "game/scenes/ArenaSceneWiring.h"
#include "game/scenes/AudioWiring.h"
#include "game/scenes/ClientAutoplayWiring.h"
#include "game/scenes/NetworkLaunchDriver.h"
#include "game/scenes/NetworkParticipantTemplate.h"
#include "game/scenes/NetworkProjectileWiring.h"
#include "game/scenes/NetworkSceneWiring.h"
#include "game/scenes/OnlineHudWiring.h"
#include "game/scenes/OnlineScreensWiring.h"
#include "game/scenes/OnlineSessionWiring.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "game/ui/NetworkCombatHud.h"
#include "game/ui/ProductionUi.h"
#include "netcode/EnetTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

using Objects = NetworkPrototypeArenaScene::Objects;
using Options = NetworkPrototypeArenaScene::Options;

// The platform with its zones, and the match object: the authority with the round controller
// beside it, offering the shipped pool the offline driver offers.
void BuildArenaAndMatch(engine::Scene& scene, Objects& objects, PrototypeArenaScene::Objects& arena) {
  BuildArenaWithZones(scene, arena);
  objects.arena = arena.arena;
  auto& match = scene.CreateEntity("Match");
  objects.authority = &match.Add<LocalGameplayAuthority>();
  objects.roundController = &match.AddWith<NetworkRoundController>([](NetworkRoundController& round) {
    if (const auto catalog = SpellUpgradeCatalog::Load()) round.upgradePool = catalog->Upgrades();
  });
  // These two fields belong to the offline scene's struct. They are filled here because
  // WireArenaView later passes that struct to the wiring shared with the offline arena.
  arena.authority = objects.authority;
  arena.match = &match;
  objects.match = &match;
}

// A screen canvas with the status label across the top.
engine::Label& BuildStatusLabel(engine::Scene& scene) {
  auto& canvasObject = scene.CreateEntity("NetworkStatusCanvas");
  canvasObject.Add<engine::Canvas>();
  engine::Label& label =
      ProductionUi::Label(canvasObject, "StatusLabel", "", {0.0f, 0.0f}, {1400.0f, 60.0f}, 34.0f);
  // Anchors the label to the middle of the top edge, 60 units down, replacing the position passed
  // at creation.
  ProductionUi::Place(label.Rect(), {0.5f, 1.0f}, {0.0f, -60.0f}, {1400.0f, 60.0f});
  label.SetBold(true);
  return label;
}

// The templates, registered in the same order on every peer.
void RegisterTemplates(netcode::NetworkManager& manager, const Objects& objects, const Options& options) {
  // The hub factory runs after Build has returned, so it captures its own Ref and its own copy of
  // the name. Capturing `objects` by reference would leave it pointing at a dead local.
  engine::Ref<engine::Label> labelRef = objects.statusLabel;
  const std::string hub(NetworkPrototypeArenaScene::HubTemplate);
  manager.RegisterTemplate(hub, [labelRef, hub](engine::Scene& s, engine::Transform* parent) {
    engine::Entity& e = s.CreateEntity(hub, parent);
    e.Add<netcode::NetworkObject>();
    e.AddWith<NetworkMatchHub>([&](NetworkMatchHub& h) { h.Configure(labelRef.Get()); });
    return &e;
  });
  // Comes before the participant template, whose options take the spawner returned here.
  auto projectiles = RegisterNetworkProjectileTemplates(manager, options.view);
  NetworkParticipantTemplate::Register(
      manager, {.view = options.view, .camera = objects.camera, .projectileSpawner = projectiles});
}

// The host's side of who plays: approval, spawning, reconcile, bots, starts.
void WireMatchDirector(engine::Entity& network, netcode::NetworkManager& manager, Objects& objects) {
  // The director receives the templates by name, not by pointer, so these strings must equal the
  // registered ones. The participant is registered under NetworkParticipantTemplate::Name, a
  // separate constant with the same text as ParticipantTemplate; change both together.
  objects.director = &network.AddWith<NetworkMatchDirector>([&](NetworkMatchDirector& d) {
    d.networkPeer = &manager;
    d.participantTemplate = std::string(NetworkPrototypeArenaScene::ParticipantTemplate);
    d.hubTemplate = std::string(NetworkPrototypeArenaScene::HubTemplate);
    d.gameplayAuthority = objects.authority;
    d.roundController = objects.roundController;
    d.statusLabel = objects.statusLabel;
  });
}

void WireLaunchOptions(engine::Entity& network, Objects& objects, const Options& options) {
  // With DirectStart::None no direct start is added, but the launch driver below still is, so
  // `objects.launch` is set in every case and the other options reach it.
  if (options.start != NetworkPrototypeArenaScene::DirectStart::None) {
    network.AddWith<NetworkDirectStart>([&](NetworkDirectStart& d) {
      d.bootstrap = objects.bootstrap;
      d.host = options.start == NetworkPrototypeArenaScene::DirectStart::Host;
      d.address = options.address;
      d.port = options.port;
    });
  }
  objects.launch = &network.AddWith<NetworkLaunchDriver>([&](NetworkLaunchDriver& l) {
    l.bootstrap = objects.bootstrap;
    l.director = objects.director;
    l.roundController = objects.roundController;
    l.startAt = options.startAt;
    l.fillWithBots = options.bots;
    // True only for a direct host. A direct client, or a scene opened with DirectStart::None,
    // passes false even when startAt or autoplay is set.
    l.enterStarts = options.start == NetworkPrototypeArenaScene::DirectStart::Host;
    l.autoplay = options.autoplay;
    l.exitAfterMatch = options.exitAfterMatch;
  });
}

// Puts transport, manager, reads, director, bootstrap and launch helpers on one entity. Needs
// `objects` to hold the camera (or null), authority, round controller and status label already,
// because the templates and the director take their values during this call.
void BuildNetwork(engine::Scene& scene, Objects& objects, const Options& options) {
  auto& network = scene.CreateEntity("NetworkManager");
  network.Add<netcode::EnetTransport>();
  auto& manager = network.Add<netcode::NetworkManager>();
  network.Add<NetworkPeerReads>();
  RegisterTemplates(manager, objects, options);
  WireMatchDirector(network, manager, objects);
  // Must precede the status view and the launch options: both copy `objects.bootstrap` while being
  // added and would otherwise keep null. The launch driver depends in the same way on the director
  // wired above.
  objects.bootstrap = &network.AddWith<NetworkGameBootstrap>([&](NetworkGameBootstrap& b) { b.Configure(&manager); });
  network.AddWith<NetworkStatusView>([&](NetworkStatusView& v) {
    v.bootstrap = objects.bootstrap;
    v.statusLabel = objects.statusLabel;
  });
  WireLaunchOptions(network, objects, options);
  // Build dereferences this pointer, and the bootstrap, as soon as this function returns.
  objects.network = &network;
}

// The arena camera (follow, shake, spectating), the arena's look, the sound pool and the
// feedback hub: the offline arena's pieces. The camera follows the local wizard once it spawns.
void WireArenaView(engine::Scene& scene, const PrototypeArenaScene::Objects& arena, engine::Entity& camera) {
  WireArenaPresentation(scene, arena);
  WireArenaCamera(arena, camera);
  WireArenaAudio(scene, camera);
  WireCombatFeedback(scene);
}

}  // namespace

NetworkPrototypeArenaScene::Objects NetworkPrototypeArenaScene::Build(engine::Scene& scene, const Options& options) {
  Objects objects;
  // Held until Build returns, so everything below is created inside one build scope.
  engine::Scene::BuildScope build(scene);
  // The camera comes first because the participant template copies it for aiming. Headless it
  // stays null, which is also what skips WireArenaView further down.
  if (options.view) objects.camera = &PlainArenaStage::Build(scene).Owner();
  PrototypeArenaScene::Objects arena;
  BuildArenaAndMatch(scene, objects, arena);
  // Made before the network object, since the hub template, the director and the status view each
  // take this label.
  objects.statusLabel = &BuildStatusLabel(scene);
  BuildNetwork(scene, objects, options);
  if (objects.camera) WireArenaView(scene, arena, *objects.camera);
  WireOnlineSession(*objects.network, *objects.bootstrap);
  const OnlineHudObjects hud = WireOnlineHud(scene, *objects.network, objects.bootstrap);
  objects.onlineHudCanvas = hud.canvas;
  // Objects exposes the entity that carries the HUD, not the component, and stays null if no HUD
  // was made.
  objects.onlineHud = hud.hud ? &hud.hud->Owner() : nullptr;
  // The online HUD presents the hub's lines itself; the plain status line would run over it.
  if (hud.hud && options.view) objects.statusLabel->Owner().GetTransform().Parent()->Owner().SetActive(false);
  // Receives the whole struct, so it runs after the pointers above, including the HUD's, have been
  // filled.
  WireOnlineScreens(scene, objects);
  // A client's own seat under autoplay (the host's seat is the launch driver's).
  if (options.autoplay) WireClientAutoplay(scene);
  return objects;
}

void NetworkPrototypeArenaScene::Register(engine::SceneLoader& scenes, Options options) {
  // The loader's entry owns the options, so each load of the scene builds from the same values.
  // The Objects result is dropped here; callers that need the pointers call Build directly.
  scenes.Register(std::string(Name), [options = std::move(options)](engine::Scene& scene) { Build(scene, options); });
}

}  // namespace game
