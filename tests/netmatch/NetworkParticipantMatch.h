#pragma once
// A host and clients over the in-memory network, each world with the shipped resources, a hub
// and participant objects built like the game's. The host binds client c to participant id c
// (the host's own client 0 to id 0) and spawns bots on free ids.
#include <memory>
#include <vector>

#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/netmatch/NetworkRoundController.h"
#include "tests/netcode/NetHarness.h"

namespace game::test {

// Records what the participants hand to the round controller.
class RecordingRoundController final : public NetworkRoundController {
 public:
  std::vector<std::pair<ParticipantId, UpgradeChoiceCommand>> choices;
  int restarts = 0;
  UpgradeAppliedResult ServerSubmitUpgradeChoice(ParticipantId sender, const UpgradeChoiceCommand& command) override {
    choices.emplace_back(sender, command);
    return {};
  }
  bool ServerTryRestartMatch() override {
    ++restarts;
    return true;
  }
};

// The test templates: a participant object built like the game's, and a hub.
engine::Entity* BuildParticipantObject(engine::Scene& scene, engine::Transform* parent);
engine::Entity* BuildHubObject(engine::Scene& scene, engine::Transform* parent);

class ParticipantMatch {
 public:
  static constexpr const char* ParticipantTemplate = "NetworkParticipant";

  // `link` applies to every connection, both ways.
  // `seed` drives the link's random delays and losses.
  explicit ParticipantMatch(int clients, const netcode::LinkConditions& link = {}, std::uint32_t seed = 7);

  nettest::NetHarness net;
  std::shared_ptr<NetworkParticipantRegistry> registry = std::make_shared<NetworkParticipantRegistry>();
  RecordingRoundController* roundController = nullptr;
  NetworkMatchHub* hostHub = nullptr;

  // Host: configures and spawns a human participant owned by `client` with id `client`.
  NetworkParticipant* SpawnHuman(netcode::ClientId client, const PlayerLoadout& loadout = {});
  NetworkParticipant* SpawnBot(int id);
  // The copy of a host participant on a peer (null when absent).
  static NetworkParticipant* On(nettest::Peer& peer, const NetworkParticipant& hostCopy);
  void SetPhase(RoundState phase);
  void Settle() { net.RunFor(0.3); }
};

}  // namespace game::test
