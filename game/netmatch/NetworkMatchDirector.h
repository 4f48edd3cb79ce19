#pragma once
// The host's side of who plays an online match. It sits on the network peer's object. On the
// host it approves each connecting client and binds it to a participant id 0 to 3 (refusing a
// fifth with "Match is full (4 players)."), keeps the loadout the client proposed in its
// connection payload, spawns the match hub once per hosted session, one networked participant
// per client and, on request, bots in the empty seats; it reconciles its records with the
// clients actually connected every frame, despawns a leaving client's participant (a leaver in
// Playing is first eliminated where its wizard stands, so the round resolves as if it fell), and
// relays the authority's impact of a hit to the hit participant's replicated state. Match starts
// go through it to the round controller; two asked for in one frame issue one.
//
// The registry is owned here through a shared pointer: every participant holds it weakly, so a
// participant outliving the director authorises no sender. On clients every operation does
// nothing. Reads of the online session (quick play, its player count) answer "no session" until
// the online session controller sits in the scene.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/contracts/GameplayRecords.h"
#include "game/contracts/ParticipantId.h"
#include "game/spells/PlayerLoadout.h"
#include "netcode/NetTypes.h"

namespace engine {
class Label;
}

namespace netcode {
class NetworkManager;
}

namespace game {

class LocalGameplayAuthority;
class NetworkMatchHub;
class NetworkParticipant;
class NetworkParticipantRegistry;
class NetworkRoundController;

class NetworkMatchDirector : public engine::Component {
 public:
  using ClientId = netcode::ClientId;
  static constexpr const char* MatchFullReason = "Match is full (4 players).";
  static constexpr const char* NoFreeSlotReason = "No free participant slot.";
  static constexpr const char* QuickPlayStartedReason = "Quick Play match has started.";

  // Fields, as the scene sets them (or Configure).
  engine::Ref<netcode::NetworkManager> networkPeer;  // else the peer on this object
  std::string participantTemplate;                   // registered template carrying a NetworkParticipant
  std::string hubTemplate;                           // registered template carrying a NetworkMatchHub
  engine::Ref<LocalGameplayAuthority> gameplayAuthority;
  engine::Ref<NetworkRoundController> roundController;
  engine::Ref<engine::Label> statusLabel;

  NetworkMatchDirector();
  ~NetworkMatchDirector() override;

  // Sets the six references in this order, then binds the peer's callbacks.
  void Configure(netcode::NetworkManager* peer, std::string configuredParticipantTemplate,
                 std::string configuredHubTemplate, LocalGameplayAuthority* authority,
                 NetworkRoundController* configuredRoundController, engine::Label* configuredStatusLabel);

  const NetworkParticipantRegistry& Registry() const { return *registry_; }
  int RegisteredParticipantCount() const;
  int AuthoritativeRosterCount() const { return ResolveRosterCount(false); }
  virtual int GameplayRosterCount() const { return ResolveRosterCount(true); }

  virtual bool ServerTryStartMatch();
  virtual bool ServerFillQuickPlayRosterWithBots();

  // Reads for the scene, the launch options and tests.
  NetworkMatchHub* MatchHub() const;
  NetworkParticipant* SpawnedParticipant(ClientId clientId) const;
  NetworkParticipant* SpawnedBot(ParticipantId participantId) const;
  std::size_t SpawnedParticipantCount() const { return spawnedParticipants_.size(); }
  std::size_t SpawnedBotCount() const { return spawnedBots_.size(); }
  bool ServerSessionReady() const { return serverSessionReady_; }
  bool StartMatchInFlight() const { return startMatchInFlight_; }
  // The mode the gameplay authority plays; OrvelleSurvival without an authority.
  GameMode AuthorityMode() const;

  void OnWake() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  netcode::NetworkManager* Peer() const;
  bool IsListeningServer() const;
  void Bind();
  void Unbind();

  // The peer's callbacks.
  void HandleConnectionApproval(const netcode::ConnectionApprovalRequest& request,
                                netcode::ConnectionApprovalResponse& response);
  void HandleServerStarted();
  void HandleClientConnected(ClientId clientId);
  void HandleClientDisconnected(ClientId clientId);
  void HandleServerStopped();
  void HandleSpellHitResolved(const SpellHitResult& result);

  void EnsureServerSessionReady();
  void EnsureHub();
  void SpawnParticipantForClient(ClientId clientId);
  bool SpawnBotParticipant(ParticipantId participantId);
  void ReconcileConnectedClients();
  void SubscribeHitRelay();
  // Where a leaving participant's wizard stands now; its spawn point once the object is gone.
  engine::Vec3 LeavePosition(ClientId clientId, ParticipantId participantId) const;

  int ResolveRosterCount(bool includeSession) const;
  int PeerClientCount() const;
  // The online session's player count (0 without a session or when it cannot be read).
  static int SessionPlayerCount();
  int StartAttemptCount() const;
  bool CanIssueStart() const;

  std::shared_ptr<NetworkParticipantRegistry> registry_;
  std::map<ClientId, engine::Ref<NetworkParticipant>> spawnedParticipants_;
  std::map<std::int32_t, engine::Ref<NetworkParticipant>> spawnedBots_;
  engine::Ref<NetworkMatchHub> matchHub_;
  bool callbacksBound_ = false;
  bool serverSessionReady_ = false;
  bool startMatchInFlight_ = false;
  std::map<ClientId, PlayerLoadout> proposedLoadouts_;

  engine::Ref<netcode::NetworkManager> boundPeer_;
  engine::EventToken startedToken_{}, connectedToken_{}, disconnectedToken_{}, stoppedToken_{};
  bool approvalInstalled_ = false;
  std::vector<engine::Subscription> hitSubscription_;
  std::vector<netcode::ClientId> reconcileScratch_;
  std::vector<netcode::ClientId> pruneScratch_;
};

}  // namespace game
