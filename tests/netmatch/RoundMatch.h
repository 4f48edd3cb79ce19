#pragma once
// An online match with the real round controller: a host and clients over the in-memory
// network, a world each with the shipped resources, the authority and the round controller on
// one object (as in the network arena scene), a floor, a status label and a log per world. The
// fixture plays the director's part: it binds peer i's client to participant id i, spawns the seats
// and registers them with the controller.
#include <memory>
#include <string>
#include <vector>

#include "game/contracts/GameMode.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/netmatch/NetworkRoundController.h"
#include "tests/netcode/NetHarness.h"

namespace game::test {

struct RoundPeer {
  nettest::Peer* peer = nullptr;
  engine::Ref<engine::Label> label;
  std::shared_ptr<std::vector<std::string>> lines;  // the world's log
  // The status texts this world showed, in order (its "[NetworkMatch] " lines).
  std::vector<std::string> Statuses() const;
  bool Logged(const std::string& text) const;
};

class RoundMatch {
 public:
  RoundMatch(int clients, GameMode mode, const netcode::LinkConditions& link = {});

  nettest::NetHarness net{nettest::TransportKind::Memory};
  std::vector<RoundPeer> peers;  // the host first
  std::shared_ptr<NetworkParticipantRegistry> registry = std::make_shared<NetworkParticipantRegistry>();
  NetworkRoundController* controller = nullptr;
  LocalGameplayAuthority* authority = nullptr;
  NetworkMatchHub* hub = nullptr;
  std::vector<NetworkParticipant*> seats;  // host copies by participant id (null when empty)

  // The seat of peer `peer` (participant id = the peer's index), owned by that peer's client.
  NetworkParticipant* SpawnHuman(std::size_t peer);
  netcode::ClientId ClientOf(std::size_t peer);
  NetworkParticipant* SpawnBot(int id);
  // The copy of seat `id` on peer `peer` (0 the host).
  NetworkParticipant* Seat(std::size_t peer, int id);
  NetworkMatchHub* HubOn(std::size_t peer);
  // The host unregisters the seat and despawns its object, as a leave does.
  void Leave(int id);
  bool Eliminate(int id);
  double HostTime();
  bool RunUntilPhase(RoundState phase, double maxSeconds);
  // Frames until every peer's hub shows the phase.
  bool RunUntilAllPhase(RoundState phase, double maxSeconds);
};

}  // namespace game::test
