#include "game/scenes/NetworkPrototypeArenaScene.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Canvas.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkPeerReads.h"
#include "game/presentation/PlainArenaStage.h"
#include "game/presentation/PlainArenaView.h"
#include "game/scenes/NetworkSceneWiring.h"
#include "game/scenes/OnlineHudWiring.h"
#include "game/ui/ProductionUi.h"
#include "netcode/EnetTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {
namespace {

// The fixed platform: 20 × 20, its surface at height 0.5.
constexpr float PlatformHalfWidth = 10.0f;

void BuildArena(engine::Scene& scene, NetworkPrototypeArenaScene::Objects& objects, bool view) {
  auto& platform = scene.CreateEntity("FixedPlatform");
  platform.AddWith<engine::BoxCollider>([](engine::BoxCollider& box) {
    box.size = {2.0f * PlatformHalfWidth, 1.0f, 2.0f * PlatformHalfWidth};
  });
  auto& arena = scene.CreateEntity("Arena");
  auto& controller = arena.AddWith<OrvelleCollapseController>(
      [&](OrvelleCollapseController& c) { c.fixedPlatform = &platform; });
  if (view) {
    controller.fixedVisuals = &PlainArenaView::CreateFixedPlatformVisual(scene);
    arena.Add<PlainArenaView>();
  }
  objects.arena = &arena;
  auto& match = scene.CreateEntity("Match");
  match.Add<LocalGameplayAuthority>();
  objects.match = &match;
}

// A screen canvas with the status label across the top.
engine::Label& BuildStatusLabel(engine::Scene& scene) {
  auto& canvasObject = scene.CreateEntity("NetworkStatusCanvas");
  canvasObject.Add<engine::Canvas>();
  engine::Label& label =
      ProductionUi::Label(canvasObject, "StatusLabel", "", {0.0f, 0.0f}, {1400.0f, 60.0f}, 34.0f);
  ProductionUi::Place(label.Rect(), {0.5f, 1.0f}, {0.0f, -60.0f}, {1400.0f, 60.0f});
  label.SetBold(true);
  return label;
}

}  // namespace

NetworkPrototypeArenaScene::Objects NetworkPrototypeArenaScene::Build(engine::Scene& scene, const Options& options) {
  Objects objects;
  engine::Scene::BuildScope build(scene);
  if (options.view) PlainArenaStage::Build(scene);
  BuildArena(scene, objects, options.view);
  engine::Label& label = BuildStatusLabel(scene);

  auto& network = scene.CreateEntity("NetworkManager");
  network.Add<netcode::EnetTransport>();
  auto& manager = network.Add<netcode::NetworkManager>();
  network.Add<NetworkPeerReads>();
  engine::Ref<engine::Label> labelRef = &label;
  manager.RegisterTemplate(std::string(HubTemplate), [labelRef](engine::Scene& s, engine::Transform* parent) {
    engine::Entity& e = s.CreateEntity(std::string(HubTemplate), parent);
    e.Add<netcode::NetworkObject>();
    e.AddWith<NetworkMatchHub>([&](NetworkMatchHub& hub) { hub.Configure(labelRef.Get()); });
    return &e;
  });
  auto& bootstrap = network.AddWith<NetworkGameBootstrap>([&](NetworkGameBootstrap& b) { b.Configure(&manager); });
  network.AddWith<NetworkHubStandIn>([&](NetworkHubStandIn& s) { s.bootstrap = &bootstrap; });
  network.AddWith<NetworkStatusView>([&](NetworkStatusView& v) {
    v.bootstrap = &bootstrap;
    v.statusLabel = &label;
  });
  if (options.start != DirectStart::None) {
    network.AddWith<NetworkDirectStart>([&](NetworkDirectStart& d) {
      d.bootstrap = &bootstrap;
      d.host = options.start == DirectStart::Host;
      d.address = options.address;
      d.port = options.port;
    });
  }
  objects.network = &network;
  objects.bootstrap = &bootstrap;
  WireOnlineHud(scene, network, &bootstrap);
  return objects;
}

void NetworkPrototypeArenaScene::Register(engine::SceneLoader& scenes, Options options) {
  scenes.Register(std::string(Name), [options = std::move(options)](engine::Scene& scene) { Build(scene, options); });
}

}  // namespace game
