/*
 * Components answer the HUD's read interfaces straight from public fields, so a test steers the
 * screens by assigning a value and running a frame. FakeMatch puts a board and a peer on entities
 * of the scene and registers both through the match links. Participants added to it go into the
 * peer's list and the board's occupied mask. Requests made by the screens end as counters or
 * recorded pairs, which the tests then compare. Values copied while adding a participant do not
 * follow later changes, so the peer's role and client id must be set first.
 */
#pragma once
// Stand-ins for the online match behind the HUD's reads: a hub board, a peer and participants
// whose every value a test sets, linked into the world like the network layer's, and a world
// with a screen canvas holding the online HUD, its menu and the debug overlay.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/contracts/IOnlineMatchBoard.h"
#include "game/contracts/IOnlineParticipantView.h"
#include "game/contracts/IOnlinePeerView.h"
#include "game/contracts/OnlineMatchLinks.h"

namespace onlinehud {

class FakeBoard final : public engine::Component, public game::IOnlineMatchBoard {
 public:
  std::int32_t phase = 0;
  std::int32_t connected = 4;
  // Bit i stands for slot i in this mask and in the other three. Adding a participant sets only
  // its occupied bit; the roster stays as the test leaves it.
  std::int32_t roster = 0;
  std::int32_t occupied = 0;
  std::int32_t round = 1;
  std::array<std::int32_t, 4> scores{};
  double introEndsAt = 0.0;
  // The result text reads -1 as a draw and -2 as nothing to show, so a fresh board announces no
  // round.
  std::int32_t roundWinner = -2;
  std::int32_t matchWinner = -1;
  double upgradeDeadline = 0.0;
  std::int32_t required = 0;
  std::int32_t chosen = 0;

  void Set(game::RoundState state) { phase = static_cast<std::int32_t>(state); }
  // A phase outside 0 to 5 falls back to Waiting here, while PhaseValue still returns it raw: with
  // phase 12 the two answers are Waiting and 12.
  game::RoundState Phase() const override {
    return phase >= 0 && phase <= 5 ? static_cast<game::RoundState>(phase) : game::RoundState::Waiting;
  }
  std::int32_t PhaseValue() const override { return phase; }
  std::int32_t ConnectedCount() const override { return connected; }
  std::int32_t MatchRosterMask() const override { return roster; }
  // The range check comes before the shift, since shifting by a negative id is undefined. With
  // occupied 0b0101, id 2 tests bit 4 and is occupied; id 1 is not.
  bool IsSlotOccupied(int id) const override { return id >= 0 && id < 4 && (occupied & (1 << id)) != 0; }
  bool IsMatchParticipant(int id) const override { return id >= 0 && id < 4 && (roster & (1 << id)) != 0; }
  std::int32_t CurrentRound() const override { return round; }
  std::int32_t GetScore(int id) const override { return id >= 0 && id < 4 ? scores[std::size_t(id)] : 0; }
  double IntroEndsAt() const override { return introEndsAt; }
  std::int32_t RoundWinner() const override { return roundWinner; }
  std::int32_t MatchWinner() const override { return matchWinner; }
  double UpgradeDeadline() const override { return upgradeDeadline; }
  std::int32_t UpgradeRequiredMask() const override { return required; }
  std::int32_t UpgradeChosenMask() const override { return chosen; }
};

class FakeParticipant final : public engine::Component, public game::IOnlineParticipantView {
 public:
  bool owner = false, bot = false, server = false, eliminated = false, active = true, hasChosen = false;
  std::uint64_t ownerClient = 0;
  int id = 0;
  float impact = 0.0f;
  std::int32_t offerId = 0, offerRound = 0;
  std::array<Upgrade, 3> offer{};
  // Offer id and zero-based choice of each accepted call, in order.
  std::vector<std::pair<int, int>> forwarded;
  int rematches = 0;
  int cancels = 0;
  game::NetworkPredictionReadout prediction;

  engine::Entity& ParticipantObject() const override { return Owner(); }
  bool IsOwner() const override { return owner; }
  bool IsBot() const override { return bot; }
  bool IsServer() const override { return server; }
  std::uint64_t OwnerClientId() const override { return ownerClient; }
  game::ParticipantId Id() const override { return game::ParticipantId(id); }
  float ReplicatedImpact() const override { return impact; }
  bool ReplicatedEliminated() const override { return eliminated; }
  bool IsActiveInRound() const override { return active; }
  bool HasChosenUpgrade() const override { return hasChosen; }
  // An offer id of zero or less means no offer, and the outputs then stay untouched. Otherwise the
  // shorter of the two arrays limits the copy.
  bool TryGetCurrentUpgradeOffer(std::span<Upgrade> destination, std::int32_t& outId,
                                 std::int32_t& outRound) const override {
    if (offerId <= 0) return false;
    for (std::size_t i = 0; i < destination.size() && i < offer.size(); ++i) destination[i] = offer[i];
    outId = offerId;
    outRound = offerRound;
    return true;
  }
  // Accepting a choice does not set hasChosen; the test sets it to play the host's confirmation.
  // Until then a repeated call is recorded again, so a single entry proves that the HUD held back
  // the second one.
  bool ForwardUpgradeChoice(std::int32_t offer, std::int32_t choice) override {
    if (hasChosen || offer <= 0 || choice < 0 || choice > 2) return false;
    forwarded.emplace_back(offer, choice);
    return true;
  }
  bool RequestRematch() override {
    ++rematches;
    return true;
  }
  void CancelTouchInput() override { ++cancels; }
  game::NetworkPredictionReadout Prediction() const override { return prediction; }
};

class FakePeer final : public engine::Component, public game::IOnlinePeerView {
 public:
  bool listening = true, server = false, host = false;
  std::uint64_t clientId = 1;
  bool transport = true;
  double serverTime = 10.0;
  std::uint64_t tick = 300;
  float rttToServer = 0.0f;
  std::vector<std::pair<std::uint64_t, float>> clients;
  std::vector<engine::Ref<FakeParticipant>> participants;
  std::int32_t projectiles = 0;

  bool IsListening() const override { return listening; }
  bool IsServer() const override { return server; }
  bool IsHost() const override { return host; }
  bool IsClient() const override { return listening; }
  std::uint64_t LocalClientId() const override { return clientId; }
  bool HasTransport() const override { return transport; }
  double ServerTime() const override { return serverTime; }
  std::uint64_t ServerTick() const override { return tick; }
  // Client 0 is the server: a server reads 0 for itself and a client reads rttToServer. Other ids
  // are looked up in the list, and an unlisted one reads 0.
  float RoundTripMilliseconds(std::uint64_t client) const override {
    if (client == 0) return server ? 0.0f : rttToServer;
    for (const auto& [id, rtt] : clients) {
      if (id == client) return rtt;
    }
    return 0.0f;
  }
  void ConnectedRemoteClients(std::vector<std::uint64_t>& out) const override {
    out.clear();
    for (const auto& entry : clients) out.push_back(entry.first);
  }
  void SpawnedParticipants(std::vector<game::IOnlineParticipantView*>& out) const override {
    out.clear();
    for (const auto& p : participants) {
      if (FakeParticipant* view = p.Get()) out.push_back(view);
    }
  }
  std::int32_t ActiveNetworkedProjectiles() const override { return projectiles; }
};

// Counts each request without refusing repeats, so a count of one shows that the caller guarded
// itself.
class FakeLeave final : public engine::Component, public game::IOnlineSessionLeave {
 public:
  int leaves = 0;
  void RequestLeave() override { ++leaves; }
};

// A board and a peer linked into the current world, with participants on objects of their own.
struct FakeMatch {
  FakeBoard* board = nullptr;
  FakePeer* peer = nullptr;

  explicit FakeMatch(engine::Scene& scene) {
    engine::Entity& hub = scene.CreateEntity("FakeHub");
    board = &hub.Add<FakeBoard>();
    game::OnlineMatchBoardLink::Set(engine::MakeRef<game::IOnlineMatchBoard>(board));
    engine::Entity& network = scene.CreateEntity("FakePeer");
    peer = &network.Add<FakePeer>();
    game::OnlinePeerLink::Set(engine::MakeRef<game::IOnlinePeerView>(peer));
  }
  // The id must be 0 to 3, the slots the board answers for; id 3 sets occupied bit 8. The server
  // flag and owner id are copied from the peer at this moment. 99 keeps other wizards apart from
  // the local client ids used in the tests.
  FakeParticipant& Add(engine::Scene& scene, int id, bool owner, bool bot = false) {
    engine::Entity& object = scene.CreateEntity("Participant" + std::to_string(id));
    FakeParticipant& p = object.Add<FakeParticipant>();
    p.id = id;
    p.owner = owner;
    p.bot = bot;
    p.server = peer->server;
    p.ownerClient = owner ? peer->clientId : 99;
    peer->participants.emplace_back(&p);
    board->occupied |= 1 << id;
    return p;
  }
};

}  // namespace onlinehud
