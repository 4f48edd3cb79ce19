/*
 * Runs the roster of a hosted match through the network peer's callbacks and a pass on each frame.
 * Approval binds a client to a seat in the registry and stores its loadout, spawning turns that
 * binding into a networked participant registered with the round controller, and disconnecting
 * undoes both. The registry, the two spawn maps and serverSessionReady_ are the shared state. The
 * hub comes before participants, and serverSessionReady_ is set only after the hub and the host's
 * own participant have been attempted. Spawn steps skip what already exists, so callbacks and the
 * frame pass can overlap.
 */
#include "game/netmatch/NetworkMatchDirector.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Label.h"
#include "game/contracts/IOnlineSessionStatusQuery.h"
#include "game/contracts/QuickPlayRosterRules.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/bots/BotTemperament.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkMatchSessionRules.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/SpellCatalog.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"

namespace game {

namespace Rules = NetworkMatchSessionRules;

NetworkMatchDirector::NetworkMatchDirector() : registry_(std::make_shared<NetworkParticipantRegistry>()) {
  // Both scratch lists are members because the reconcile pass runs every frame; reserving here
  // lets up to eight ids be gathered without allocating.
  reconcileScratch_.reserve(8);
  pruneScratch_.reserve(8);
}

NetworkMatchDirector::~NetworkMatchDirector() = default;

void NetworkMatchDirector::Configure(netcode::NetworkManager* peer, std::string configuredParticipantTemplate,
                                     std::string configuredHubTemplate, LocalGameplayAuthority* authority,
                                     NetworkRoundController* configuredRoundController,
                                     engine::Label* configuredStatusLabel) {
  networkPeer = peer;
  participantTemplate = std::move(configuredParticipantTemplate);
  hubTemplate = std::move(configuredHubTemplate);
  gameplayAuthority = authority;
  roundController = configuredRoundController;
  statusLabel = configuredStatusLabel;
  // Runs last because Bind reads networkPeer, which was assigned above.
  Bind();
}

netcode::NetworkManager* NetworkMatchDirector::Peer() const { return networkPeer.Get(); }

bool NetworkMatchDirector::IsListeningServer() const {
  const netcode::NetworkManager* peer = Peer();
  return peer && peer->IsListening() && peer->IsServer();
}

GameMode NetworkMatchDirector::AuthorityMode() const {
  const LocalGameplayAuthority* authority = gameplayAuthority.Get();
  // Without an authority the mode is the enum value 0, so loadouts can still be validated before
  // the scene is wired up.
  return authority ? authority->Rules().Mode() : static_cast<GameMode>(0);
}

int NetworkMatchDirector::RegisteredParticipantCount() const { return registry_->Count(); }

NetworkMatchHub* NetworkMatchDirector::MatchHub() const { return matchHub_.Get(); }

NetworkParticipant* NetworkMatchDirector::SpawnedParticipant(ClientId clientId) const {
  const auto it = spawnedParticipants_.find(clientId);
  return it == spawnedParticipants_.end() ? nullptr : it->second.Get();
}

NetworkParticipant* NetworkMatchDirector::SpawnedBot(ParticipantId participantId) const {
  const auto it = spawnedBots_.find(participantId.Value);
  return it == spawnedBots_.end() ? nullptr : it->second.Get();
}

// ---- Waking and binding ----

void NetworkMatchDirector::OnWake() {
  if (!networkPeer) networkPeer = Find<netcode::NetworkManager>();
  if (netcode::NetworkManager* peer = Peer()) {
    netcode::NetworkConfig& config = peer->Config();
    // The peer must not create player objects itself, since SpawnParticipantForClient does that
    // with a seat, a loadout and a round registration. Approval is switched on because seats are
    // handed out in the approval callback.
    config.playerTemplate.clear();
    config.autoSpawnPlayerObjects = false;
    config.connectionApproval = true;
    Bind();
  }
}

void NetworkMatchDirector::Bind() {
  netcode::NetworkManager* peer = Peer();
  // Configure and OnWake both end up here, and the flag makes the second call do nothing. Without
  // it the handlers would be subscribed twice and the approval callback would wrap itself.
  if (callbacksBound_ || !peer) return;
  callbacksBound_ = true;
  // Unbind uses this handle rather than networkPeer, which is a public field and may point
  // elsewhere by then.
  boundPeer_ = peer;
  // A handler already on the peer keeps its say: its refusal stands, otherwise this one answers.
  netcode::NetworkManager::ApprovalCallback previous = std::move(peer->ConnectionApproval);
  // The approval callback stays on the peer after Unbind, so it captures a handle that can turn
  // empty instead of a raw pointer. The subscriptions below capture this directly, which is why
  // they have to be removed when the director is destroyed.
  engine::Ref<NetworkMatchDirector> self(this);
  peer->ConnectionApproval = [self, previous](const netcode::ConnectionApprovalRequest& request,
                                              netcode::ConnectionApprovalResponse& response) {
    if (previous) {
      previous(request, response);
      if (!response.approved) return;
    }
    // The earlier handler's approval is wiped here, so the director decides from a fresh response
    // and no leftover field carries over.
    response = {};
    if (NetworkMatchDirector* director = self.Get()) {
      director->HandleConnectionApproval(request, response);
    } else {
      response.approved = true;
    }
  };
  approvalInstalled_ = true;
  startedToken_ = peer->OnServerStarted.Subscribe([this] { HandleServerStarted(); });
  connectedToken_ = peer->OnClientConnected.Subscribe([this](ClientId id) { HandleClientConnected(id); });
  disconnectedToken_ = peer->OnClientDisconnected.Subscribe([this](ClientId id) { HandleClientDisconnected(id); });
  stoppedToken_ = peer->OnServerStopped.Subscribe([this](bool) { HandleServerStopped(); });
}

void NetworkMatchDirector::Unbind() {
  if (!callbacksBound_) return;
  callbacksBound_ = false;
  if (netcode::NetworkManager* peer = boundPeer_.Get()) {
    peer->OnServerStarted.Unsubscribe(startedToken_);
    peer->OnClientConnected.Unsubscribe(connectedToken_);
    peer->OnClientDisconnected.Unsubscribe(disconnectedToken_);
    peer->OnServerStopped.Unsubscribe(stoppedToken_);
  }
  // The approval wrapper reads the director through a handle: once it is gone it approves only
  // by the earlier handler's word, so nothing dangles.
  boundPeer_.Reset();
}

void NetworkMatchDirector::OnDestroyed() {
  // The hit handler also captures this, so it is dropped together with the peer's callbacks.
  hitSubscription_.clear();
  Unbind();
}

// ---- Approval ----

void NetworkMatchDirector::HandleConnectionApproval(const netcode::ConnectionApprovalRequest& request,
                                                    netcode::ConnectionApprovalResponse& response) {
  // 1.
  if (request.clientId != netcode::ServerClientId) {
    // Only remote clients reach this check; the host's own connection is never turned away by the
    // quick play gate. Without an online session the gate is skipped, and without a round
    // controller the phase counts as Waiting.
    if (const IOnlineSessionStatusQuery* session = IOnlineSessionStatusQuery::Find()) {
      const NetworkRoundController* round = roundController.Get();
      const RoundState phase = round ? round->State() : RoundState::Waiting;
      if (!QuickPlayRosterRules::CanAcceptConnection(session->IsQuickPlay(), session->QuickPlayAdmissionClosed(),
                                                     phase)) {
        response.approved = false;
        response.reason = QuickPlayStartedReason;
        return;
      }
    }
  }
  ParticipantId bound = ParticipantId::Invalid();
  // 2.
  if (registry_->TryGetParticipantId(request.clientId, bound)) {
    // A client that already holds a seat is answered here, so a repeated request neither takes a
    // second seat nor fails because the match is full.
    response.approved = Rules::ShouldApproveAlreadyBoundClient(request.clientId, netcode::ServerClientId);
    return;
  }
  // 3.
  if (registry_->Count() <= NetworkParticipantRegistry::MaxParticipants - 1) {
    // The seat is bound at approval, before any participant exists, so clients still connecting
    // already count towards the limit. With four seats, a count of 3 passes the test above and
    // takes the last one, while a count of 4 falls through to the refusal at the end.
    const ParticipantId id = registry_->AllocateNextParticipantId();
    if (!id.IsValid() || !registry_->TryBind(request.clientId, id)) {
      response.approved = false;
      response.reason = NoFreeSlotReason;
      return;
    }
    response.approved = true;
    if (const auto catalog = SpellCatalog::Load()) {
      // The payload is only available now, so the validated loadout waits under the client id
      // until SpawnParticipantForClient uses and erases it. A disconnect or a server stop also
      // removes it.
      proposedLoadouts_[request.clientId] =
          LoadoutPreference::ValidateConnection(request.payload, *catalog, AuthorityMode());
    }
    return;
  }
  // 4.
  response.approved = false;
  response.reason = MatchFullReason;
}

// ---- The hosted session ----

void NetworkMatchDirector::HandleServerStarted() {
  if (!IsListeningServer()) return;
  netcode::NetworkManager& peer = *Peer();
  if (!serverSessionReady_) {
    // Records left from an earlier session are cleared before anything spawns. An old hub handle
    // would make EnsureHub return early, and old map entries would block new spawns. A client
    // whose binding is cleared here simply gets a new seat when its participant is spawned.
    if (Rules::ShouldResetServerBindingsOnListen(PeerClientCount(),
                                                 static_cast<int>(spawnedParticipants_.size() + spawnedBots_.size()),
                                                 registry_->Count())) {
      registry_->Clear();
      spawnedParticipants_.clear();
      spawnedBots_.clear();
      matchHub_.Reset();
      if (NetworkRoundController* round = roundController.Get()) round->ServerResetSession();
    }
    EnsureHub();
    SpawnParticipantForClient(peer.LocalClientId());
    // Set even if the host's spawn failed, because from now on the reconcile pass retries every
    // connected client that has no participant.
    serverSessionReady_ = true;
  }
  ReconcileConnectedClients();
}

void NetworkMatchDirector::EnsureServerSessionReady() {
  // Covers a server that was already listening before the started callback was bound, since
  // OnFrame and the match start calls come through here as well.
  if (!serverSessionReady_ && IsListeningServer()) HandleServerStarted();
}

void NetworkMatchDirector::EnsureHub() {
  // Can be called at any time: it does nothing once a hub is recorded. A failed attempt leaves
  // matchHub_ empty, so a later call tries again.
  if (matchHub_ || hubTemplate.empty() || !IsListeningServer()) return;
  netcode::NetworkManager& peer = *Peer();
  engine::Entity* object = peer.Instantiate(hubTemplate);
  NetworkMatchHub* hub = object ? object->Find<NetworkMatchHub>() : nullptr;
  if (!hub) {
    if (object) GetScene().Destroy(*object);
    engine::Log::Error("[NetworkMatch] The hub template carries no match hub.", this);
    return;
  }
  // The label is handed over before Spawn so that it is in place when the hub goes live on the
  // network.
  if (engine::Label* label = statusLabel.Get()) hub->Configure(label);
  if (!object->Find<netcode::NetworkObject>()->Spawn(true)) {
    GetScene().Destroy(*object);
    engine::Log::Error("[NetworkMatch] The match hub could not be spawned.", this);
    return;
  }
  matchHub_ = hub;
  // The round controller receives the hub only after a successful spawn, so it never holds one
  // that is about to be destroyed.
  if (NetworkRoundController* round = roundController.Get()) {
    round->Configure(gameplayAuthority.Get(), statusLabel.Get(), hub);
  }
}

void NetworkMatchDirector::SpawnParticipantForClient(ClientId clientId) {
  // The count check makes repeated calls harmless: the connected callback and the reconcile pass
  // may both ask for the same client.
  if (!IsListeningServer() || participantTemplate.empty() || spawnedParticipants_.count(clientId) != 0) return;
  netcode::NetworkManager& peer = *Peer();
  // 1.
  EnsureHub();
  // 2.
  ParticipantId id = ParticipantId::Invalid();
  // An approved client normally has its seat already. The fallback serves clients without a
  // binding, such as those whose binding was cleared when the session started.
  if (!registry_->TryGetParticipantId(clientId, id)) {
    if (registry_->Count() < NetworkParticipantRegistry::MaxParticipants) {
      id = registry_->AllocateNextParticipantId();
      if (id.IsValid() && !registry_->TryBind(clientId, id)) id = ParticipantId::Invalid();
    }
  }
  if (!id.IsValid()) {
    // The host cannot be disconnected from itself, so it just goes without a participant, while a
    // remote client is told why it is dropped.
    if (clientId != netcode::ServerClientId) peer.DisconnectClient(clientId, NoFreeSlotReason);
    return;
  }
  // 3.
  const engine::Vec3 spawn = NetworkPrototypeConfig::GetSpawnPosition(id.Value);
  engine::Entity* object = peer.Instantiate(participantTemplate, spawn, NetworkPrototypeConfig::GetSpawnRotation(id.Value));
  NetworkParticipant* participant = object ? object->Find<NetworkParticipant>() : nullptr;
  if (!participant) {
    if (object) GetScene().Destroy(*object);
    engine::Log::Error("[NetworkMatch] The participant template carries no networked participant.", this);
    return;
  }
  NetworkRoundController* round = roundController.Get();
  // Identity and loadout are set before the object is spawned, while publishing the id and setting
  // the round state wait until it is on the network.
  participant->ConfigureServer(id, gameplayAuthority, registry_, roundController, false);
  // 4.
  if (const auto catalog = SpellCatalog::Load()) {
    // Three sources in order: the loadout stored at approval, then for the host its own connection
    // data, then an empty payload, which leaves the choice to the validation.
    const auto proposed = proposedLoadouts_.find(clientId);
    if (proposed != proposedLoadouts_.end()) {
      participant->ConfigureInitialLoadout(proposed->second);
    } else if (clientId == netcode::ServerClientId) {
      participant->ConfigureInitialLoadout(
          LoadoutPreference::ValidateConnection(peer.Config().connectionData, *catalog, AuthorityMode()));
    } else {
      participant->ConfigureInitialLoadout(LoadoutPreference::ValidateConnection({}, *catalog, AuthorityMode()));
    }
    proposedLoadouts_.erase(clientId);
  }
  // 5.
  if (!object->Find<netcode::NetworkObject>()->SpawnAsPlayerObject(clientId, true)) {
    // A failed spawn gives the seat back. Otherwise the registry would go on counting a client
    // that has no participant, and the match would fill up too early.
    GetScene().Destroy(*object);
    ParticipantId unbound;
    registry_->TryUnbindClient(clientId, unbound);
    return;
  }
  participant->ServerPublishParticipantId();
  // 6. Join in progress: a wizard arriving mid-round watches until the next start.
  const RoundState state = round ? round->State() : RoundState::Waiting;
  // With no round controller the state is taken as Waiting. A spectator is still registered with
  // the authority, but as inactive and with its actions disabled, so the authority knows the seat
  // before the next round.
  const bool spectator = Rules::IsJoinInProgressSpectator(state);
  participant->ServerSetActiveInRound(!spectator);
  if (spectator) {
    auto* elimination = object->Find<PlayerElimination>();
    if (LocalGameplayAuthority* authority = gameplayAuthority.Get()) {
      authority->TryRegisterSessionParticipant(id, elimination, false);
    }
    if (elimination) elimination->SetActionsEnabled(false);
  }
  // 7.
  spawnedParticipants_[clientId] = participant;
  if (round) round->ServerRegisterParticipant(participant, spawn);
  SubscribeHitRelay();
}

void NetworkMatchDirector::SubscribeHitRelay() {
  // Runs after each spawn, so the old subscription is dropped first. After four spawns there is
  // still one handler, and a hit is relayed once rather than four times.
  hitSubscription_.clear();
  LocalGameplayAuthority* authority = gameplayAuthority.Get();
  if (!authority) return;
  auto& hits = authority->SpellHitResolved();
  hitSubscription_.emplace_back(gameplayAuthority, hits,
                                hits.Subscribe([this](const SpellHitResult& r) { HandleSpellHitResolved(r); }));
}

void NetworkMatchDirector::HandleClientConnected(ClientId clientId) {
  netcode::NetworkManager* peer = Peer();
  if (!peer || !peer->IsServer()) return;
  // Before the session is ready the reconcile pass does nothing, so this callback spawns the
  // participant itself.
  if (!serverSessionReady_) {
    EnsureHub();
    SpawnParticipantForClient(clientId);
    return;
  }
  if (spawnedParticipants_.count(clientId) != 0) return;
  ParticipantId bound;
  // A client with a seat gets its participant even when the registry is full. With four seats
  // taken, a bound client passes on the first test, and an unbound one is disconnected.
  if (registry_->TryGetParticipantId(clientId, bound) || registry_->Count() < NetworkParticipantRegistry::MaxParticipants) {
    SpawnParticipantForClient(clientId);
  } else {
    peer->DisconnectClient(clientId, MatchFullReason);
  }
}

void NetworkMatchDirector::ReconcileConnectedClients() {
  if (!serverSessionReady_ || !IsListeningServer()) return;
  netcode::NetworkManager& peer = *Peer();
  // 1. Prune what is gone.
  pruneScratch_.clear();
  // Ids are gathered first and erased in a second loop, because erasing from the map during this
  // loop would invalidate its iterator. An empty handle means the object was destroyed without a
  // disconnect.
  for (const auto& [clientId, participant] : spawnedParticipants_) {
    if (!participant) pruneScratch_.push_back(clientId);
  }
  for (const ClientId clientId : pruneScratch_) {
    spawnedParticipants_.erase(clientId);
    ParticipantId unbound;
    // Frees the seat as well, so a client that is still connected can be given a new participant
    // further down in the same pass.
    registry_->TryUnbindClient(clientId, unbound);
  }
  for (auto it = spawnedBots_.begin(); it != spawnedBots_.end();) {
    if (it->second) {
      ++it;
      continue;
    }
    // Bots hold a reservation instead of a client binding, so their seat is released by
    // participant id.
    registry_->TryUnreserveBot(ParticipantId(it->first));
    it = spawnedBots_.erase(it);
  }
  // 2. Spawn for every connected client that has none (spawning may change the peer's lists).
  reconcileScratch_.clear();
  for (const ClientId clientId : peer.ConnectedClientsIds()) {
    if (spawnedParticipants_.count(clientId) == 0) reconcileScratch_.push_back(clientId);
  }
  // Both of the peer's client lists are consulted and merged without duplicates, so a client that
  // appears in only one of them is still found.
  for (const auto& [clientId, client] : peer.ConnectedClients()) {
    if (spawnedParticipants_.count(clientId) == 0 &&
        std::find(reconcileScratch_.begin(), reconcileScratch_.end(), clientId) == reconcileScratch_.end()) {
      reconcileScratch_.push_back(clientId);
    }
  }
  for (const ClientId clientId : reconcileScratch_) SpawnParticipantForClient(clientId);
}

engine::Vec3 NetworkMatchDirector::LeavePosition(ClientId clientId, ParticipantId participantId) const {
  if (const NetworkParticipant* participant = SpawnedParticipant(clientId)) {
    // The rigidbody's position is preferred, and the transform is read only when the participant
    // has no body.
    if (const auto* body = participant->Owner().Find<engine::Rigidbody>()) return body->Position();
    return participant->GetTransform().Position();
  }
  return NetworkPrototypeConfig::GetSpawnPosition(participantId.Value);
}

void NetworkMatchDirector::HandleClientDisconnected(ClientId clientId) {
  netcode::NetworkManager* peer = Peer();
  // During a shutdown this per-client cleanup is skipped; HandleServerStopped clears all the
  // records at once.
  if (!peer || !peer->IsServer() || peer->IsShuttingDown()) return;
  // 1.
  proposedLoadouts_.erase(clientId);
  ParticipantId id = ParticipantId::Invalid();
  // The id is looked up before anything is removed, because the elimination and the unregistering
  // below both need it and the last step deletes the binding.
  const bool bound = registry_->TryGetParticipantId(clientId, id) && id.IsValid();
  NetworkRoundController* round = roundController.Get();
  // 2. A leaver in Playing falls where it stands, so the round resolves as if it fell.
  if (bound && round && round->State() == RoundState::Playing) {
    // Must come before ServerUnregisterParticipant and the despawn: the round still has to know
    // the participant, and its position is read from the live object.
    if (LocalGameplayAuthority* authority = gameplayAuthority.Get()) {
      EliminationRequest request;
      request.ParticipantId = id;
      request.Position = LeavePosition(clientId, id);
      authority->SubmitElimination(request);
    }
  }
  // 3.
  if (bound && round) round->ServerUnregisterParticipant(id);
  // 4.
  const auto spawned = spawnedParticipants_.find(clientId);
  if (spawned != spawnedParticipants_.end()) {
    if (NetworkParticipant* participant = spawned->second.Get()) {
      auto* object = participant->Owner().Find<netcode::NetworkObject>();
      // A spawned object is taken off the network, while one that is not spawned is destroyed
      // locally unless its destruction is already pending.
      if (object && object->IsSpawned()) {
        object->Despawn(true);
      } else if (!participant->Owner().IsDestroyPending()) {
        GetScene().Destroy(participant->Owner());
      }
    }
    spawnedParticipants_.erase(spawned);
  }
  // 5.
  ParticipantId unbound;
  // The seat is released last, so it cannot be handed out while the old participant is still
  // registered with the round.
  registry_->TryUnbindClient(clientId, unbound);
}

void NetworkMatchDirector::HandleServerStopped() {
  serverSessionReady_ = false;
  proposedLoadouts_.clear();
  // The registry is emptied but not replaced, because participants hold weak references to this
  // same instance.
  registry_->Clear();
  spawnedParticipants_.clear();
  spawnedBots_.clear();
  matchHub_.Reset();
  hitSubscription_.clear();
}

void NetworkMatchDirector::HandleSpellHitResolved(const SpellHitResult& result) {
  // Rejected hits change nothing, and only a listening host may write replicated impact. Clients
  // and bots sit in separate maps, so both are searched for the target.
  if (!result.Accepted || !IsListeningServer()) return;
  for (const auto& [clientId, participant] : spawnedParticipants_) {
    if (participant && participant->ParticipantId() == result.TargetParticipantId) {
      participant->ServerSyncImpact(result.CurrentImpact);
    }
  }
  for (const auto& [id, bot] : spawnedBots_) {
    if (bot && bot->ParticipantId() == result.TargetParticipantId) bot->ServerSyncImpact(result.CurrentImpact);
  }
}

void NetworkMatchDirector::OnFrame() {
  // The session has to be ready first, since the reconcile pass returns at once while it is not.
  EnsureServerSessionReady();
  ReconcileConnectedClients();
  if (const NetworkRoundController* round = roundController.Get(); round && round->State() == RoundState::Waiting) {
    // Seeing the round in Waiting means no start is under way, so a new one may be issued.
    startMatchInFlight_ = false;
  }
}

// ---- Roster counts ----

int NetworkMatchDirector::PeerClientCount() const {
  const netcode::NetworkManager* peer = Peer();
  if (!peer || !peer->IsListening()) return 0;
  int count = static_cast<int>(peer->ConnectedClientsIds().size());
  // On the server the larger of the two lists counts: one id in the first and two entries in the
  // second give 2.
  if (peer->IsServer()) count = std::max(count, static_cast<int>(peer->ConnectedClients().size()));
  return count;
}

int NetworkMatchDirector::SessionPlayerCount() {
  const IOnlineSessionStatusQuery* session = IOnlineSessionStatusQuery::Find();
  const std::optional<std::int32_t> count = session ? session->SessionPlayerCount() : std::nullopt;
  // A missing session, an unreadable count and a negative count all give 0.
  return count ? std::max<std::int32_t>(*count, 0) : 0;
}

int NetworkMatchDirector::ResolveRosterCount(bool includeSession) const {
  const NetworkMatchHub* hub = matchHub_.Get();
  NetworkRoundController* round = roundController.Get();
  // The sources can lag behind one another, so the highest count is wanted: a hub at 1 and a round
  // at 2 give 2 before the registry and the peer are considered.
  const int hubCount = hub ? hub->ConnectedCount() : 0;
  const int roundCount = round ? round->ConnectedParticipantCount() : 0;
  int count = std::max(hubCount, roundCount);
  count = Rules::MaxNonNegative(count, registry_->Count());
  count = Rules::MaxNonNegative(count, PeerClientCount());
  // The online session's count is used only when the local count is too low to start and the
  // session's is high enough. It never replaces a local count that already suffices.
  if (includeSession && !Rules::CanStartMatch(count) && Rules::CanStartMatch(SessionPlayerCount())) {
    return SessionPlayerCount();
  }
  return count;
}

int NetworkMatchDirector::StartAttemptCount() const {
  NetworkRoundController* round = roundController.Get();
  const int roundCount = round ? round->ConnectedParticipantCount() : 0;
  // The round's own count wins when it is enough to start; otherwise the wider roster count,
  // session included, is tried.
  return Rules::CanStartMatch(roundCount) ? roundCount : ResolveRosterCount(true);
}

bool NetworkMatchDirector::CanIssueStart() const {
  const netcode::NetworkManager* peer = Peer();
  const NetworkRoundController* round = roundController.Get();
  // Needs a round controller, because its state is read without a check. ServerTryStartMatch
  // returns before calling this when there is none.
  return NetworkMatchStartRules::CanIssueAuthoritativeStart(peer && peer->IsServer(), round->State(),
                                                            StartAttemptCount(), startMatchInFlight_);
}

// ---- Match start and bot fill ----

bool NetworkMatchDirector::ServerTryStartMatch() {
  // 1.
  if (const IOnlineSessionStatusQuery* session = IOnlineSessionStatusQuery::Find();
      session && session->IsQuickPlay() && !session->CanStartQuickPlayGameplay()) {
    // A quick play session can hold the start back, and this is tested before any state changes.
    return false;
  }
  netcode::NetworkManager* peer = Peer();
  NetworkRoundController* round = roundController.Get();
  if (!peer || !peer->IsServer() || !round) return false;
  // 2.
  EnsureServerSessionReady();
  ReconcileConnectedClients();
  // 4.
  if (!CanIssueStart()) {
    // The first check may fail because a client has no participant yet, so missing ones are
    // spawned and the check is repeated once.
    ReconcileConnectedClients();
    if (!CanIssueStart()) return false;
  }
  // 5.
  startMatchInFlight_ = true;
  if (!round->ServerTryStartMatch()) {
    ReconcileConnectedClients();
    if (!round->ServerTryStartMatch()) {
      // Both attempts failed, so the flag is released and a later request is not blocked.
      startMatchInFlight_ = false;
      return false;
    }
  }
  // 6.
  if (round->State() == RoundState::Waiting) startMatchInFlight_ = false;
  return true;
}

bool NetworkMatchDirector::ServerFillQuickPlayRosterWithBots() {
  // 1.
  NetworkRoundController* round = roundController.Get();
  // Seats are filled only between rounds, so a bot never joins one in progress.
  if (!IsListeningServer() || participantTemplate.empty() || !round || round->State() != RoundState::Waiting) {
    return false;
  }
  // 2.
  EnsureServerSessionReady();
  ReconcileConnectedClients();
  // 3.
  while (round->ConnectedParticipantCount() <= NetworkParticipantRegistry::MaxParticipants - 1) {
    // Each spawned bot registers with the round, which raises the count the loop tests: one
    // connected player leads to three bots. If the count did not rise, the loop would still end
    // once no valid id is left.
    const ParticipantId id = registry_->AllocateNextParticipantId();
    if (!id.IsValid()) return false;
    // The seat is reserved before the spawn so that no client can be bound to it, and it is
    // released again if the spawn fails. Bots added in earlier passes stay.
    if (!registry_->TryReserveBot(id)) return false;
    if (!SpawnBotParticipant(id)) {
      registry_->TryUnreserveBot(id);
      return false;
    }
  }
  // 4.
  return round->ConnectedParticipantCount() == NetworkParticipantRegistry::MaxParticipants;
}

bool NetworkMatchDirector::SpawnBotParticipant(ParticipantId participantId) {
  if (!IsListeningServer() || spawnedBots_.count(participantId.Value) != 0) return false;
  netcode::NetworkManager& peer = *Peer();
  // 1.
  const engine::Vec3 spawn = NetworkPrototypeConfig::GetSpawnPosition(participantId.Value);
  engine::Entity* object =
      peer.Instantiate(participantTemplate, spawn, NetworkPrototypeConfig::GetSpawnRotation(participantId.Value));
  NetworkParticipant* participant = object ? object->Find<NetworkParticipant>() : nullptr;
  if (!participant) {
    if (object) GetScene().Destroy(*object);
    return false;
  }
  // 2. Bots play the mode's repaired default, never a seat's authored loadout.
  participant->ConfigureServer(participantId, gameplayAuthority, registry_, roundController, true);
  if (const auto catalog = SpellCatalog::Load()) {
    participant->ConfigureInitialLoadout(catalog->Repair({}, AuthorityMode()));
  }
  // 3.
  if (!object->Find<netcode::NetworkObject>()->Spawn(true)) {
    GetScene().Destroy(*object);
    return false;
  }
  participant->ServerPublishParticipantId();
  participant->ServerSetBot(true);
  participant->ServerSetActiveInRound(true);
  // Stored by participant id, as a bot has no client id. The reconcile pass uses this key to
  // release the reservation.
  spawnedBots_[participantId.Value] = participant;
  NetworkRoundController* round = roundController.Get();
  if (round) round->ServerRegisterParticipant(participant, spawn);
  // 4.
  SimpleArenaBot& bot = object->FindOrAdd<SimpleArenaBot>();
  BotTemperament::ForSeat(participantId.Value, AuthorityMode()).ApplyTo(bot);
  if (round) bot.Configure(engine::MakeRef<IOnlineRoundDriver>(round));
  SubscribeHitRelay();
  return true;
}

}  // namespace game
