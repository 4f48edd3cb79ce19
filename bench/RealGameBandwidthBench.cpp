// Bytes per second per client, down (host to client) and up, of the real game: four worlds in
// one process, each running the real "NetworkPrototypeArena" (no view) over ENet on 127.0.0.1,
// a host that starts at four participants and three clients, every seat on autoplay, paced in
// real time at 60 frames a second. The window opens at the first FIGHT and lasts
// ORVELLE_BANDWIDTH_SECONDS of real time (90 by default), so it holds fights, round ends, upgrade
// choices and intros as they come. Figures: UDP payload with ENet's headers (the transport's
// counters), over the whole window and over the time spent in Playing alone, UDP datagrams a
// second (what ENet bundles into one shows there), and a table of the clients' payload bytes by
// message (values split by value, with how many were resent unchanged).
// Goal: at most 4 KB/s down and 2.5 KB/s up per client.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PacketTally.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/shell/SceneNavigator.h"
#include "netcode/EnetTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace {

using Clock = std::chrono::steady_clock;

// One of the four worlds with what is measured on it. The transport and manager belong to the
// world's scene and stay null until FindNetwork. The application is built on the world, so it is
// declared after it and destroyed before it. The payload tap keeps this struct's address, so a
// Peer must not move once wired.
struct Peer {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Application> app;
  netcode::EnetTransport* transport = nullptr;
  netcode::NetworkManager* manager = nullptr;
  bench::PacketTally tally;
  bool counting = false;
  // The transport's counters only grow, so every figure is a difference: windowStart is the
  // baseline for the whole window, lastSample the one for a single frame.
  netcode::TransportCounters windowStart;
  std::uint64_t playingSent = 0;
  std::uint64_t playingReceived = 0;
  netcode::TransportCounters lastSample;
  std::uint64_t datagramsSentAtStart = 0;
  std::uint64_t datagramsReceivedAtStart = 0;
};

double WindowSeconds() {
  const char* text = std::getenv("ORVELLE_BANDWIDTH_SECONDS");
  const double seconds = text ? std::atof(text) : 0.0;
  // Text that is no number reads as 0 and falls outside the range like any other odd value: "30"
  // gives 30, while "4", "abc" and "7200" all give 90.
  return seconds >= 5.0 && seconds <= 3600.0 ? seconds : 90.0;
}

// The participant's values and calls by name, found by address in its registration.
std::string ParticipantValueName(const game::NetworkParticipant& p, std::size_t index) {
  // Built anew on each call, since the addresses belong to this one participant. The index follows
  // the participant's registration, so the order of this table does not matter.
  const std::array<std::pair<const netcode::ReplicatedBase*, const char*>, 21> names{{
      {&p.networkedLoadout, "loadout"},
      {&p.loadoutLocked, "loadoutLocked"},
      {&p.networkedParticipantId, "participantId"},
      {&p.networkedImpact, "impact"},
      {&p.networkedEliminated, "eliminated"},
      {&p.networkedActiveInRound, "activeInRound"},
      {&p.networkedIsBot, "isBot"},
      {&p.networkedUpgradeOfferId, "upgradeOfferId"},
      {&p.networkedUpgradeOfferRound, "upgradeOfferRound"},
      {&p.networkedUpgradeChoice0, "upgradeChoice0"},
      {&p.networkedUpgradeChoice1, "upgradeChoice1"},
      {&p.networkedUpgradeChoice2, "upgradeChoice2"},
      {&p.networkedHasChosenUpgrade, "hasChosenUpgrade"},
      {&p.appliedUpgradeIds, "appliedUpgradeIds"},
      {&p.networkedSurvival, "survival"},
      {&p.networkedShieldExpiry, "shieldExpiry"},
      {&p.networkedReflectionExpiry, "reflectionExpiry"},
      {&p.networkedGravity, "gravity"},
      {&p.networkedGravityExpiry, "gravityExpiry"},
      {&p.networkedMeteor, "meteor"},
      {&p.networkedMeteorImpactAt, "meteorImpactAt"},
  }};
  const auto& vars = p.Variables();
  if (index >= vars.size()) return {};
  for (const auto& [value, name] : names) {
    if (value == vars[index]) return name;
  }
  // A value registered but not listed above gets an empty name.
  return {};
}

std::string ParticipantCallName(const game::NetworkParticipant& p, std::uint32_t id) {
  // Keep the size equal to the number of entries. A spare slot would hold two null pointers, and a
  // null call would match it and build a string from a null name.
  const std::array<std::pair<const netcode::RemoteCallBase*, const char*>, 12> names{{
      {&p.SubmitLoadoutServerRpc, "SubmitLoadout"},
      {&p.SubmitMoveServerRpc, "SubmitMove"},
      {&p.ReceiveAuthoritativeMovementRpc, "AuthoritativeMovement (snapshot)"},
      {&p.ResetPredictionOwnerRpc, "ResetPrediction"},
      {&p.SubmitCastServerRpc, "SubmitCast"},
      {&p.SubmitUpgradeChoiceServerRpc, "SubmitUpgradeChoice"},
      {&p.RequestRematchServerRpc, "RequestRematch"},
      {&p.NotifyUpgradeAppliedOwnerRpc, "NotifyUpgradeApplied"},
      {&p.NotifyCastPresentedRpc, "NotifyCastPresented"},
      {&p.NotifyBlinkRebaseOwnerRpc, "NotifyBlinkRebase"},
      {&p.NotifySpellCastRejectedOwnerRpc, "NotifySpellCastRejected"},
      {&p.NotifyAuthoritativeHitRpc, "NotifyAuthoritativeHit"},
  }};
  const netcode::RemoteCallBase* call = p.FindCall(id);
  for (const auto& [c, name] : names) {
    if (c == call) return name;
  }
  return {};
}

// Template index to name, learnt from the host's spawned objects (every peer registers the
// templates in the same order).
using TemplateNames = std::map<std::uint32_t, std::string>;

// Runs after every host frame once the network is found. Names are added or overwritten and never
// removed, so a template stays known after its objects are gone. A negative index is left out, as
// the cast would turn it into a huge key.
void LearnTemplateNames(Peer& host, TemplateNames& names) {
  engine::World::Scope scope(*host.world);
  for (netcode::NetworkObject* o : host.manager->SpawnedObjects()) {
    if (o->TemplateIndex() >= 0) names[static_cast<std::uint32_t>(o->TemplateIndex())] = o->TemplateName();
  }
}

// Gives the tally its ways to turn the numbers in a payload into objects and names, then puts it
// on the transport. The lambdas keep raw pointers to the manager, the world, the names and the
// Peer, so all of these must outlive the tap.
void WireTally(Peer& p, const TemplateNames* names) {
  netcode::NetworkManager* manager = p.manager;
  engine::World* world = p.world.get();
  p.tally.SetLookup([manager](std::uint32_t object, std::uint32_t component) -> netcode::NetComponent* {
    for (netcode::NetworkObject* o : manager->SpawnedObjects()) {
      if (o->NetworkObjectId() != object) continue;
      // The component number comes from the payload, so it is checked against the object's list;
      // an unknown object or component gives null.
      const auto& components = o->NetComponents();
      return component < components.size() ? components[component] : nullptr;
    }
    return nullptr;
  });
  p.tally.SetTemplateNamer([names](std::uint32_t index) {
    // The map is shared by all peers and filled as the host spawns, so it is read at call time. An
    // index not learnt yet, say 7, shows as "template 7".
    const auto it = names->find(index);
    return it != names->end() ? it->second : "template " + std::to_string(index);
  });
  p.tally.SetValueNamer([](const netcode::NetComponent& c, std::size_t index) {
    const auto* participant = dynamic_cast<const game::NetworkParticipant*>(&c);
    return participant ? ParticipantValueName(*participant, index) : std::string();
  });
  p.tally.SetCallNamer([](const netcode::NetComponent& c, std::uint32_t id) {
    const auto* participant = dynamic_cast<const game::NetworkParticipant*>(&c);
    if (participant) return ParticipantCallName(*participant, id);
    // Any component that is not a participant is told apart by the call's id alone, and only the
    // hub's status broadcast has a name here.
    return id == game::NetworkMatchHub::BroadcastStatusClientRpcId ? std::string("BroadcastStatus") : std::string();
  });
  Peer* self = &p;
  // Payloads reach the tally from the moment of wiring on, and the counting flag, read at each
  // payload, tells it whether the window is open. The scope makes this peer's world the current
  // one, as four share the process.
  p.transport->SetPayloadTap([self, world](bool sent, netcode::Channel, std::span<const std::uint8_t> payload) {
    engine::World::Scope scope(*world);
    self->tally.Add(sent, payload, self->counting);
  });
}

void MakePeer(Peer& p, game::NetworkPrototypeArenaScene::Options options, std::uint32_t seed) {
  p.world = std::make_unique<engine::World>(
      engine::WorldOptions{.resourcesDir = ORVELLE_RESOURCES_DIR, .randomSeed = seed, .logEcho = false});
  p.app = std::make_unique<engine::Application>(*p.world);
  // The navigator takes no world as argument, so the scope has to be open before it starts the
  // scene, or the start would not go to this peer.
  engine::World::Scope scope(*p.world);
  game::NetworkPrototypeArenaScene::Register(p.world->Scenes(), std::move(options));
  p.world->Scenes().Register("MainMenu", [](engine::Scene&) {});
  game::SceneNavigator::StartNetworkPrototype();
}

// After the scene's first frame: its transport and manager, and the tally on the transport.
void FindNetwork(Peer& p, const TemplateNames* names) {
  engine::World::Scope scope(*p.world);
  p.transport = p.world->GetScene().FindFirst<netcode::EnetTransport>();
  p.manager = p.world->GetScene().FindFirst<netcode::NetworkManager>();
  if (p.transport && p.manager) WireTally(p, names);
}

// The hub is looked up in the host's world. While there is none the phase reads as Waiting, so the
// loop that waits for the first FIGHT simply goes on.
game::RoundState HostPhase(Peer& host) {
  engine::World::Scope scope(*host.world);
  const game::NetworkMatchHub* hub = game::NetworkMatchHub::Instance();
  return hub ? hub->Phase() : game::RoundState::Waiting;
}

void PrintTable(const std::vector<Peer>& peers, bool sent, double seconds, double wireRate) {
  std::map<std::string, bench::TallyRow> rows;
  // Index 0 is the host, so only the clients are summed; "sent" is from their side, true for up
  // and false for down.
  for (std::size_t i = 1; i < peers.size(); ++i) {
    for (const auto& [name, row] : peers[i].tally.Rows(sent)) {
      bench::TallyRow& r = rows[name];
      r.bytes += row.bytes;
      r.messages += row.messages;
      r.unchanged += row.unchanged;
      r.unchangedBytes += row.unchangedBytes;
    }
  }
  const double clients = static_cast<double>(peers.size() - 1);
  std::printf("\n%s per client, payload by message (B/s, messages/s, unchanged values/s):\n", sent ? "up" : "down");
  std::vector<std::pair<std::string, bench::TallyRow>> sorted(rows.begin(), rows.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, row] : sorted) {
    const double per = clients * seconds;
    // Rows under half a byte a second are not printed: with three clients over 90 s, per is 270,
    // so a row needs at least 135 bytes.
    if (row.bytes / per < 0.5) continue;
    std::printf("  %-62s %9.1f %7.1f", name.c_str(), row.bytes / per, row.messages / per);
    if (row.unchanged > 0) std::printf(" %7.1f (%.1f B/s)", row.unchanged / per, row.unchangedBytes / per);
    std::printf("\n");
  }
  std::uint64_t total = 0;
  // Taken from the tallies' own totals and not from the printed rows, so the rows skipped above do
  // not lower it.
  for (std::size_t i = 1; i < peers.size(); ++i) total += peers[i].tally.Total(sent);
  const double payload = total / (clients * seconds);
  std::printf("  %-62s %9.1f\n", "payload in all", payload);
  // What the transport counted beyond the payload: 2600 B/s on the wire with 2000 of payload
  // leaves 600.
  std::printf("  %-62s %9.1f\n", "ENet's headers, acknowledgements and resends", wireRate - payload);
  std::printf("  %-62s %9.1f\n", "on the wire", wireRate);
}

void RealGameFourSeats(benchmark::State& state) {
  const double window = WindowSeconds();
  double down = 0, up = 0, playingDown = 0, playingUp = 0, playingSeconds = 0;
  for (auto _ : state) {
    TemplateNames names;  // before the peers, whose tallies read it
    std::vector<Peer> peers(4);
    // Varies between runs within 40000 to 59999, which fits 16 bits: a clock count of 1234567890
    // gives 1234567, then 14567, then port 54567.
    const auto port = static_cast<std::uint16_t>(40000 + (Clock::now().time_since_epoch().count() / 1000) % 20000);
    using Start = game::NetworkPrototypeArenaScene::DirectStart;
    MakePeer(peers[0], {.start = Start::Host, .port = port, .view = false, .startAt = 4, .autoplay = true}, 11);
    for (int i = 1; i < 4; ++i) {
      MakePeer(peers[i], {.start = Start::Client, .port = port, .view = false, .autoplay = true},
               static_cast<std::uint32_t>(11 + i));
    }
    const double dt = 1.0 / 60.0;
    // The host's manager is null until FindNetwork has run, so the very first frame must not learn
    // names from it.
    bool found = false;
    auto frame = [&] {
      for (Peer& p : peers) {
        engine::World::Scope scope(*p.world);
        p.app->Frame(dt);
        // The host's new objects are named before a client reads their spawn.
        if (found && &p == &peers[0]) LearnTemplateNames(p, names);
      }
    };
    frame();
    found = true;
    for (Peer& p : peers) {
      FindNetwork(p, &names);
      if (!p.transport || !p.manager) {
        state.SkipWithError("the network scene did not build");
        return;
      }
    }
    const auto begun = Clock::now();
    long long frames = 0;
    // Each deadline is counted from the start and not from the last frame, so a slow frame is made
    // up by shorter sleeps: frame 60 is due at 1.00002 s whatever came before.
    auto pace = [&] { std::this_thread::sleep_until(begun + std::chrono::microseconds((++frames) * 16667)); };
    // Until the first FIGHT (connections, the start, the first intro).
    while (HostPhase(peers[0]) != game::RoundState::Playing) {
      frame();
      pace();
      if (Clock::now() - begun > std::chrono::seconds(60)) {
        state.SkipWithError("the match never started");
        return;
      }
    }
    // No frame runs between these lines, so the payload count and the transport's counters start
    // on the same traffic.
    for (Peer& p : peers) {
      p.counting = true;
      p.windowStart = p.transport->Counters();
      p.datagramsSentAtStart = p.transport->DatagramsSent();
      p.datagramsReceivedAtStart = p.transport->DatagramsReceived();
      p.lastSample = p.windowStart;
    }
    const auto opened = Clock::now();
    auto last = opened;
    while (Clock::now() - opened < std::chrono::duration<double>(window)) {
      // Read before the frame, so a frame in which the phase changes is booked, bytes and time
      // alike, to the phase it began in.
      const bool playing = HostPhase(peers[0]) == game::RoundState::Playing;
      frame();
      pace();
      const auto now = Clock::now();
      // The interval includes the sleep in pace, so this is real time spent in Playing and not
      // computing time.
      if (playing) playingSeconds += std::chrono::duration<double>(now - last).count();
      last = now;
      for (Peer& p : peers) {
        const netcode::TransportCounters c = p.transport->Counters();
        if (playing) {
          p.playingSent += c.bytesSent - p.lastSample.bytesSent;
          p.playingReceived += c.bytesReceived - p.lastSample.bytesReceived;
        }
        // Moved on outside Playing too. If the counter goes from 1000 to 1400 during a break and
        // to 1450 in the next Playing frame, 50 bytes are added and not 450.
        p.lastSample = c;
      }
    }
    // The measured length, since the last frame and its sleep can run past the window asked for.
    const double elapsed = std::chrono::duration<double>(Clock::now() - opened).count();
    down = up = playingDown = playingUp = 0;
    for (int i = 1; i < 4; ++i) {
      const netcode::TransportCounters c = peers[i].transport->Counters();
      // What a client receives is down. Each client adds a third of its own rate: 540000 bytes in
      // 90 s is 6000 B/s and adds 2000 to the average.
      down += (c.bytesReceived - peers[i].windowStart.bytesReceived) / elapsed / 3;
      up += (c.bytesSent - peers[i].windowStart.bytesSent) / elapsed / 3;
      // Without any time in Playing the two rates stay 0 instead of dividing by zero.
      if (playingSeconds > 0) {
        playingDown += peers[i].playingReceived / playingSeconds / 3;
        playingUp += peers[i].playingSent / playingSeconds / 3;
      }
    }
    std::printf("window %.1f s (%.1f s in Playing), rounds reached: %d\n", elapsed, playingSeconds, [&] {
      engine::World::Scope scope(*peers[0].world);
      const game::NetworkMatchHub* hub = game::NetworkMatchHub::Instance();
      return hub ? static_cast<int>(hub->CurrentRound()) : 0;
    }());
    double datagramsDown = 0, datagramsUp = 0;
    for (int i = 1; i < 4; ++i) {
      datagramsDown += (peers[i].transport->DatagramsReceived() - peers[i].datagramsReceivedAtStart) / elapsed / 3;
      datagramsUp += (peers[i].transport->DatagramsSent() - peers[i].datagramsSentAtStart) / elapsed / 3;
    }
    std::printf("UDP datagrams per client per second: %.1f down, %.1f up\n", datagramsDown, datagramsUp);
    PrintTable(peers, false, elapsed, down);
    PrintTable(peers, true, elapsed, up);
    std::uint64_t malformed = 0;
    // Unlike the tables, this takes in the host's tally as well.
    for (const Peer& p : peers) malformed += p.tally.Malformed();
    if (malformed > 0) std::printf("payloads the tally could not read: %llu\n", static_cast<unsigned long long>(malformed));
    std::fflush(stdout);
    // The taps point at the peers, so they come off before anything is torn down, and traffic
    // during the shutdown no longer reaches the tallies.
    for (Peer& p : peers) {
      engine::World::Scope scope(*p.world);
      if (p.transport) p.transport->SetPayloadTap({});
    }
    // Clients go first and the host last, each application within its own world's scope; the
    // worlds themselves go with the vector.
    for (auto it = peers.rbegin(); it != peers.rend(); ++it) {
      engine::World::Scope scope(*it->world);
      it->app.reset();
    }
  }
  state.counters["down_B_per_s_per_client"] = down;
  state.counters["up_B_per_s_per_client"] = up;
  state.counters["playing_down_B_per_s_per_client"] = playingDown;
  state.counters["playing_up_B_per_s_per_client"] = playingUp;
}
// One iteration is one whole match window. playingSeconds is zeroed only before the loop, so the
// Playing rates hold for a single iteration.
BENCHMARK(RealGameFourSeats)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
