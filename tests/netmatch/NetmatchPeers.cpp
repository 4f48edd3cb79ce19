/*
 * Sets up peers of the test network as game peers and spawns the match hub on the host. While a
 * peer is being added, its world gets a log listener, a status label, the hub template and the
 * bootstrap, plus a director with connection approval if asked for. The hub appears only when the
 * host instantiates that template and spawns its network object. Work on a peer's world runs
 * inside that peer's scope.
 */
#include "tests/netmatch/NetmatchPeers.h"

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/contracts/IStatusLabelProvider.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkPeerReads.h"
#include "netcode/NetworkObject.h"

namespace nettest {
namespace {

class StatusPanelDouble final : public engine::Component, public game::IStatusLabelProvider {
 public:
  engine::Ref<engine::Label> label;
  engine::Label* ProvidedStatusLabel() const override { return label.Get(); }
};

}  // namespace

GamePeer AddGamePeer(NetHarness& net, const std::string& name, GamePeerOptions options) {
  GamePeer game;
  // Shared between the log subscription and the returned GamePeer, so the listener has a valid
  // target however long either lives.
  auto lines = std::make_shared<std::vector<std::string>>();
  Peer& peer = net.AddPeer(name, [&](netcode::NetworkManager& m) {
    engine::Scene& scene = m.GetScene();
    scene.GetWorld().GetLog().MessageReceived.Subscribe(
        [lines](const std::string& text, const std::string&, engine::LogType) { lines->push_back(text); });
    engine::Label& label = scene.CreateEntity("StatusLabel").Add<engine::Label>();
    game.label = &label;
    engine::Ref<engine::Label> labelRef;
    if (options.hubLabel) {
      labelRef = &label;
    } else {
      engine::Entity& panel = scene.CreateEntity("DeveloperPanel");
      panel.Add<StatusPanelDouble>().label = &label;
      // Leaves the label reachable only through a panel that is switched off.
      panel.SetActive(false);
    }
    // The template runs after this function has returned, so it captures the label reference by
    // value.
    m.RegisterTemplate("NetworkMatchHub", [labelRef](engine::Scene& s, engine::Transform* parent) {
      engine::Entity& e = s.CreateEntity("NetworkMatchHub", parent);
      e.Add<netcode::NetworkObject>();
      e.AddWith<game::NetworkMatchHub>([&](game::NetworkMatchHub& hub) { hub.Configure(labelRef.Get()); });
      return &e;
    });
    if (options.director) {
      m.Owner().Add<game::NetworkMatchDirector>();
      m.ConnectionApproval = [options](const netcode::ConnectionApprovalRequest& r,
                                       netcode::ConnectionApprovalResponse& out) {
        // Client 0 is the host's own and is approved whatever the options say.
        out.approved = r.clientId == 0 || options.approve;
        if (!out.approved) out.reason = options.refusal;
      };
    }
    m.Owner().Add<game::NetworkPeerReads>();
    game.bootstrap = &m.Owner().Add<game::NetworkGameBootstrap>();
  });
  game.peer = &peer;
  game.lines = lines;
  return game;
}

game::NetworkMatchHub* SpawnHub(GamePeer& host) {
  auto scope = host.Enter();
  engine::Entity* e = host.M().Instantiate("NetworkMatchHub");
  if (!e || !e->Find<netcode::NetworkObject>()->Spawn()) return nullptr;
  return e->Find<game::NetworkMatchHub>();
}

// Null while that peer's world has no hub instance, so callers should check.
game::NetworkMatchHub* HubOf(GamePeer& peer) {
  auto scope = peer.Enter();
  return game::NetworkMatchHub::Instance();
}

}  // namespace nettest
