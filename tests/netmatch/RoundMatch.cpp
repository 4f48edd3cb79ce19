/*
 * Builds one world per peer in a single process, connects them, then spawns the match hub on the
 * host and hands it to the round controller. Every peer registers the same templates, so an object
 * spawned by the host can be built on the clients. Seats are added afterwards: an id is claimed in
 * the registry, the object is configured, spawned and registered with the controller, and the host
 * copy is kept in seats. Code that touches a peer's world first enters that peer's scope. The run
 * helpers advance the network until a condition on the controller or the hubs holds.
 */
#include "tests/netmatch/RoundMatch.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "netcode/NetworkObject.h"
#include "tests/netmatch/NetworkParticipantMatch.h"

namespace game::test {

namespace {
constexpr const char* Prefix = "[NetworkMatch] ";
}

// Keeps what follows the prefix and drops lines without it. A line ending in "[NetworkMatch]
// FIGHT" yields "FIGHT".
std::vector<std::string> RoundPeer::Statuses() const {
  std::vector<std::string> out;
  for (const std::string& line : *lines) {
    const auto at = line.find(Prefix);
    if (at != std::string::npos) out.push_back(line.substr(at + std::string(Prefix).size()));
  }
  return out;
}

bool RoundPeer::Logged(const std::string& text) const {
  return std::any_of(lines->begin(), lines->end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

RoundMatch::RoundMatch(int clients, GameMode mode, const netcode::LinkConditions& link) {
  net.resourcesDir = ORVELLE_TEST_RESOURCES_DIR;
  // Sized once, before the setup callbacks take references to the slots; growing the vector later
  // would leave those references dangling. Two clients need three slots, the host being slot 0.
  peers.resize(static_cast<std::size_t>(clients) + 1);
  for (int i = 0; i <= clients; ++i) {
    RoundPeer& slot = peers[static_cast<std::size_t>(i)];
    slot.lines = std::make_shared<std::vector<std::string>>();
    slot.peer = &net.AddPeer(i == 0 ? "host" : "client" + std::to_string(i), [&slot, mode](netcode::NetworkManager& m) {
      engine::Scene& scene = m.GetScene();
      // The log handler holds its own share of the list, so it can go on writing without depending
      // on the slot.
      auto lines = slot.lines;
      scene.GetWorld().GetLog().MessageReceived.Subscribe(
          [lines](const std::string& text, const std::string&, engine::LogType) { lines->push_back(text); });
      engine::Label& label = scene.CreateEntity("StatusLabel").Add<engine::Label>();
      slot.label = &label;
      // The template keeps a Ref and reads the label only when a hub is built, which can be long
      // after this setup has returned.
      engine::Ref<engine::Label> labelRef = &label;
      m.RegisterTemplate("NetworkMatchHub", [labelRef](engine::Scene& s, engine::Transform* parent) {
        engine::Entity& e = s.CreateEntity("NetworkMatchHub", parent);
        e.Add<netcode::NetworkObject>();
        e.AddWith<NetworkMatchHub>([&](NetworkMatchHub& hub) { hub.Configure(labelRef.Get()); });
        return &e;
      });
      m.RegisterTemplate(ParticipantMatch::ParticipantTemplate, BuildParticipantObject);
      engine::Entity& floor = scene.CreateEntity("Floor");
      // The box is one unit thick, so lowering its centre by half a unit puts the walking surface
      // at height 0.
      floor.GetTransform().SetPosition({0, -0.5f, 0});
      floor.Add<engine::BoxCollider>().size = {40, 1, 40};
      engine::Entity& match = scene.CreateEntity("Match");
      // The authority is added and given its mode before the controller joins it on the same
      // entity.
      match.Add<LocalGameplayAuthority>().TryConfigureRules(mode);
      match.Add<NetworkRoundController>();
    });
  }
  net.Network()->SetConditions(link, link);
  // Without a connection no later step makes sense, so construction fails here with an exception.
  if (!net.StartMatch(clients)) throw std::runtime_error("the match did not connect");
  auto scope = net.Host().Enter();
  engine::Scene& scene = net.Host().M().GetScene();
  authority = scene.FindFirst<LocalGameplayAuthority>();
  controller = scene.FindFirst<NetworkRoundController>();
  engine::Entity* object = net.Host().M().Instantiate("NetworkMatchHub");
  hub = object->Find<NetworkMatchHub>();
  // The mode is written before Spawn, so it is already in place when the hub goes out to the
  // clients.
  hub->gameMode = static_cast<std::int32_t>(mode);
  object->Find<netcode::NetworkObject>()->Spawn();
  controller->Configure(engine::Ref<LocalGameplayAuthority>(authority), peers[0].label, engine::Ref<NetworkMatchHub>(hub));
  // One slot for each participant id from 0 to 3; the spawn helpers must be given ids in that
  // range.
  seats.assign(4, nullptr);
}

netcode::ClientId RoundMatch::ClientOf(std::size_t peer) { return peers.at(peer).peer->M().LocalClientId(); }

// Returns null without creating anything when the registry refuses the binding. The order matters
// after that: server configuration comes before the spawn, the id is published on the spawned
// object, and the controller is told last, when the participant is complete.
NetworkParticipant* RoundMatch::SpawnHuman(std::size_t peer) {
  const netcode::ClientId client = ClientOf(peer);
  auto scope = net.Host().Enter();
  const ParticipantId id(static_cast<std::int32_t>(peer));
  if (!registry->TryBind(client, id)) return nullptr;
  engine::Entity* object = net.Host().M().Instantiate(ParticipantMatch::ParticipantTemplate,
                                                      NetworkPrototypeConfig::GetSpawnPosition(id.Value));
  auto* participant = object->Find<NetworkParticipant>();
  participant->ConfigureServer(id, engine::Ref<LocalGameplayAuthority>(authority), registry,
                               engine::Ref<NetworkRoundController>(controller), false);
  object->Find<netcode::NetworkObject>()->SpawnAsPlayerObject(client);
  participant->ServerPublishParticipantId();
  controller->ServerRegisterParticipant(participant, NetworkPrototypeConfig::GetSpawnPosition(id.Value));
  seats[static_cast<std::size_t>(id.Value)] = participant;
  return participant;
}

// Follows the same order as a human seat, but reserves the id instead of binding a client and
// spawns the object without a player owner.
NetworkParticipant* RoundMatch::SpawnBot(int idValue) {
  auto scope = net.Host().Enter();
  const ParticipantId id(idValue);
  if (!registry->TryReserveBot(id)) return nullptr;
  engine::Entity* object = net.Host().M().Instantiate(ParticipantMatch::ParticipantTemplate,
                                                      NetworkPrototypeConfig::GetSpawnPosition(idValue));
  auto* participant = object->Find<NetworkParticipant>();
  participant->ConfigureServer(id, engine::Ref<LocalGameplayAuthority>(authority), registry,
                               engine::Ref<NetworkRoundController>(controller), true);
  object->Find<netcode::NetworkObject>()->Spawn();
  participant->ServerPublishParticipantId();
  participant->ServerSetBot(true);
  controller->ServerRegisterParticipant(participant, NetworkPrototypeConfig::GetSpawnPosition(idValue));
  seats[static_cast<std::size_t>(idValue)] = participant;
  return participant;
}

// The host copy supplies the network object id under which the peer's own copy is looked up. The
// result is null for an empty seat, and also while the object has not been spawned on that peer.
NetworkParticipant* RoundMatch::Seat(std::size_t peer, int id) {
  NetworkParticipant* host = seats.at(static_cast<std::size_t>(id));
  if (!host) return nullptr;
  if (peer == 0) return host;
  nettest::Peer& p = *peers.at(peer).peer;
  auto* object = p.M().FindSpawned(host->NetworkObjectId());
  return object ? object->Owner().Find<NetworkParticipant>() : nullptr;
}

// All the worlds share one process, so Instance is read with this peer's world entered.
NetworkMatchHub* RoundMatch::HubOn(std::size_t peer) {
  auto scope = peers.at(peer).peer->Enter();
  return NetworkMatchHub::Instance();
}

void RoundMatch::Leave(int id) {
  auto scope = net.Host().Enter();
  NetworkParticipant* seat = seats.at(static_cast<std::size_t>(id));
  // The controller lets go of the participant while its object still exists; the despawn follows.
  // Clearing the slot keeps Seat from returning the old pointer.
  controller->ServerUnregisterParticipant(ParticipantId(id));
  if (seat) seat->Owner().Find<netcode::NetworkObject>()->Despawn(true);
  seats[static_cast<std::size_t>(id)] = nullptr;
}

// Goes through the authority like any other request, so false means either an empty seat or a
// refused elimination. The position is that of the host copy.
bool RoundMatch::Eliminate(int id) {
  auto scope = net.Host().Enter();
  NetworkParticipant* seat = seats.at(static_cast<std::size_t>(id));
  if (!seat) return false;
  return authority->SubmitElimination(EliminationRequest{ParticipantId(id), seat->GetTransform().Position()}).Accepted;
}

double RoundMatch::HostTime() {
  auto scope = net.Host().Enter();
  return net.Host().M().ServerTime();
}

// Watches only the host's controller, so the clients' hubs may still show an earlier phase when
// this returns.
bool RoundMatch::RunUntilPhase(RoundState phase, double maxSeconds) {
  return net.RunUntil([&] { return controller->State() == phase; }, maxSeconds);
}

bool RoundMatch::RunUntilAllPhase(RoundState phase, double maxSeconds) {
  return net.RunUntil(
      [&] {
        for (std::size_t i = 0; i < peers.size(); ++i) {
          const NetworkMatchHub* h = HubOn(i);
          // A peer whose hub has not arrived yet counts as not there, so the wait goes on.
          if (!h || h->Phase() != phase) return false;
        }
        return true;
      },
      maxSeconds);
}

}  // namespace game::test
