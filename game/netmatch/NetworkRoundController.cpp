// Set-up, registration, start and rematch, the round intro, resolution and the return to waiting.
#include "game/netmatch/NetworkRoundController.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkMatchSessionRules.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkProjectile.h"
#include "game/netmatch/NetworkPrototypeConfig.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "netcode/NetworkManager.h"

namespace game {

namespace {
bool Contains(const std::vector<ParticipantId>& ids, ParticipantId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::int32_t Bit(ParticipantId id) {
  return id.Value >= 0 && id.Value <= 30 ? static_cast<std::int32_t>(1u << id.Value) : 0;
}
}  // namespace

NetworkRoundController::NetworkRoundController() {
  participants_.reserve(NetworkPrototypeConfig::MaxPlayers);
  spawnPositions_.reserve(NetworkPrototypeConfig::MaxPlayers);
  eliminationBuffer_.reserve(NetworkPrototypeConfig::MaxPlayers);
  rosterBuffer_.reserve(NetworkPrototypeConfig::MaxPlayers);
  matchRoster_.reserve(NetworkPrototypeConfig::MaxPlayers);
  spawnOrderBuffer_.reserve(NetworkPrototypeConfig::MaxPlayers);
}

NetworkRoundController::~NetworkRoundController() = default;

void NetworkRoundController::OnWake() {
  if (!gameplayAuthority) gameplayAuthority = GetScene().FindFirstRef<LocalGameplayAuthority>(true);
  if (LocalGameplayAuthority* authority = gameplayAuthority.Get()) {
    authority->ConfigureMatchGate(engine::MakeRef<IMatchCommandGate>(this));
  }
  if (upgradePool.empty()) {
    if (const auto shipped = SpellUpgradeCatalog::Load()) upgradePool = shipped->Upgrades();
  }
}

void NetworkRoundController::Configure(engine::Ref<LocalGameplayAuthority> configuredAuthority,
                                       engine::Ref<engine::Label> configuredStatusLabel,
                                       engine::Ref<NetworkMatchHub> configuredMatchHub,
                                       std::optional<std::vector<Upgrade>> configuredUpgradePool) {
  gameplayAuthority = configuredAuthority;
  statusLabel = configuredStatusLabel;
  matchHub_ = configuredMatchHub;
  if (configuredUpgradePool) upgradePool = std::move(*configuredUpgradePool);
  if (LocalGameplayAuthority* authority = gameplayAuthority.Get()) {
    authority->ConfigureMatchGate(engine::MakeRef<IMatchCommandGate>(this));
  }
  if (NetworkMatchHub* hub = matchHub_.Get()) hub->Configure(statusLabel.Get());
}

// ---- Reads ------------------------------------------------------------------------------------

bool NetworkRoundController::IsServer() const {
  const netcode::NetworkManager* manager = netcode::NetworkManager::Current();
  return manager && manager->IsServer();
}

double NetworkRoundController::ServerTime() const {
  netcode::NetworkManager* manager = netcode::NetworkManager::Current();
  return manager ? manager->ServerTime() : 0.0;
}

NetworkMatchHub* NetworkRoundController::Hub() const { return matchHub_.Get(); }

LocalGameplayAuthority* NetworkRoundController::GameplayAuthority() const { return gameplayAuthority.Get(); }

bool NetworkRoundController::CanAcceptUpgradeChoices() const {
  return state_ == RoundState::UpgradeSelection && upgradePhase_.IsActive();
}

bool NetworkRoundController::IsInMatchRoster(ParticipantId id) const { return Contains(matchRoster_, id); }

int NetworkRoundController::ConnectedParticipantCount() {
  DropDestroyed();
  return static_cast<int>(participants_.size());
}

void NetworkRoundController::DropDestroyed() {
  std::erase_if(participants_, [](const engine::Ref<NetworkParticipant>& p) { return !p; });
}

NetworkParticipant* NetworkRoundController::FindParticipant(ParticipantId id) const {
  if (!id.IsValid()) return nullptr;
  for (const auto& ref : participants_) {
    NetworkParticipant* p = ref.Get();
    if (p && p->ParticipantId() == id) return p;
  }
  return nullptr;
}

int NetworkRoundController::RosterParticipantCount() const {
  int count = 0;
  for (const auto& ref : participants_) {
    if (const NetworkParticipant* p = ref.Get(); p && IsInMatchRoster(p->ParticipantId())) ++count;
  }
  return count;
}

void NetworkRoundController::FillRosterBuffer() {
  rosterBuffer_.clear();
  for (const auto& ref : participants_) {
    const NetworkParticipant* p = ref.Get();
    if (p && IsInMatchRoster(p->ParticipantId())) rosterBuffer_.push_back(p->ParticipantId());
  }
}

// ---- Publishing -------------------------------------------------------------------------------

void NetworkRoundController::SetState(RoundState state) {
  state_ = state;
  if (IsServer()) {
    if (NetworkMatchHub* hub = Hub()) hub->SetPhase(state);
  }
  for (const auto& ref : participants_) {
    if (NetworkParticipant* p = ref.Get()) p->SetMatchPlayEnabled(state == RoundState::Playing);
  }
}

void NetworkRoundController::BroadcastStatus(const std::string& text) {
  NetworkMatchHub* hub = Hub();
  if (hub && hub->IsSpawned()) {
    hub->BroadcastStatus(text);
    return;
  }
  if (engine::Label* label = statusLabel.Get()) label->SetText(text);
  engine::Log::Info(LogPrefix + text, this);
}

void NetworkRoundController::BroadcastWaitingText() {
  BroadcastStatus("CONNECTED PLAYERS: " + std::to_string(participants_.size()) + " / " +
                  std::to_string(NetworkPrototypeConfig::MaxPlayers));
}

void NetworkRoundController::PublishRoster() {
  DropDestroyed();
  NetworkMatchHub* hub = Hub();
  const LocalGameplayAuthority* authority = GameplayAuthority();
  std::int32_t occupied = 0;
  std::int32_t roster = 0;
  for (const auto& ref : participants_) {
    const ParticipantId id = ref->ParticipantId();
    if (!id.IsValid()) continue;
    occupied |= Bit(id);
    if (IsInMatchRoster(id)) roster |= Bit(id);
    if (authority && hub) hub->ServerSetScore(id.Value, authority->GetScore(id));
  }
  if (!hub) return;
  hub->ServerSetConnectedRoster(static_cast<std::int32_t>(participants_.size()), occupied);
  hub->ServerSetMatchRoster(roster);
  hub->ServerSetRound(currentRound_);
}

void NetworkRoundController::PublishScores() {
  NetworkMatchHub* hub = Hub();
  const LocalGameplayAuthority* authority = GameplayAuthority();
  if (!hub || !authority) return;
  for (const auto& ref : participants_) {
    const NetworkParticipant* p = ref.Get();
    if (p && p->ParticipantId().IsValid()) hub->ServerSetScore(p->ParticipantId().Value, authority->GetScore(p->ParticipantId()));
  }
}

void NetworkRoundController::PublishUpgradeMasks() {
  NetworkMatchHub* hub = Hub();
  if (!hub) return;
  hub->ServerBeginUpgradeSelection(upgradePhase_.Deadline(), upgradePhase_.RequiredMask());
  hub->ServerSetUpgradeChosenMask(upgradePhase_.ChosenMask());
}

// ---- Registration -----------------------------------------------------------------------------

void NetworkRoundController::ServerRegisterParticipant(NetworkParticipant* participant, const engine::Vec3& spawnPosition) {
  if (!IsServer() || !participant) return;
  DropDestroyed();
  if (std::none_of(participants_.begin(), participants_.end(),
                   [&](const engine::Ref<NetworkParticipant>& p) { return p.Get() == participant; })) {
    participants_.emplace_back(participant);
  }
  const ParticipantId id = participant->ParticipantId();
  std::erase_if(spawnPositions_, [&](const auto& entry) { return entry.first == id; });
  spawnPositions_.emplace_back(id, spawnPosition);
  PublishRoster();
  if (state_ == RoundState::Waiting) BroadcastWaitingText();
}

void NetworkRoundController::ServerUnregisterParticipant(NetworkParticipant* participant) {
  if (!IsServer() || !participant) return;
  ServerUnregisterParticipant(participant->ParticipantId());
}

void NetworkRoundController::ServerUnregisterParticipant(ParticipantId participantId) {
  if (!IsServer() || !participantId.IsValid()) return;
  std::erase_if(participants_,
                [&](const engine::Ref<NetworkParticipant>& p) { return !p || p->ParticipantId() == participantId; });
  std::erase_if(spawnPositions_, [&](const auto& entry) { return entry.first == participantId; });
  std::erase(matchRoster_, participantId);
  if (upgradePhase_.RemoveParticipant(participantId)) PublishUpgradeMasks();
  if (LocalGameplayAuthority* authority = GameplayAuthority()) authority->TryUnregisterParticipant(participantId);
  PublishRoster();
  switch (state_) {
    case RoundState::Waiting:
      BroadcastWaitingText();
      break;
    case RoundState::Playing:
      if (resolutionSequence_ == 0) resolutionSequence_ = StartSequence(ResolutionSequence());
      break;
    case RoundState::RoundOver:
    case RoundState::UpgradeSelection:
      if (RosterParticipantCount() < 2) ReturnToWaiting(NotEnoughPlayersText);
      break;
    case RoundState::Resetting:
      if (RosterParticipantCount() < 2) {
        ReturnToWaiting(NotEnoughPlayersText);
      } else {
        BroadcastWaitingText();
      }
      break;
    case RoundState::MatchOver:
      break;
  }
}

// ---- Start, rematch and session reset -----------------------------------------------------------

bool NetworkRoundController::ServerTryStartMatch() {
  if (!IsServer() || state_ != RoundState::Waiting) return false;
  DropDestroyed();
  const auto count = participants_.size();
  if (count < 2 || count > static_cast<std::size_t>(NetworkPrototypeConfig::MaxPlayers)) {
    BroadcastWaitingText();
    return false;
  }
  return TryBeginMatch();
}

bool NetworkRoundController::ServerTryRestartMatch() {
  if (!IsServer() || state_ != RoundState::MatchOver) return false;
  DropDestroyed();
  const auto count = participants_.size();
  if (count < 2 || count > static_cast<std::size_t>(NetworkPrototypeConfig::MaxPlayers)) {
    ReturnToWaiting(NotEnoughPlayersText);
    return false;
  }
  return TryBeginMatch();
}

bool NetworkRoundController::TryBeginMatch() {
  const auto catalog = SpellCatalog::Load();
  const LocalGameplayAuthority* authority = GameplayAuthority();
  if (!catalog || !authority) return false;
  const GameMode mode = authority->Rules().Mode();
  for (const auto& ref : participants_) {
    const SpellLoadout* loadout = ref->Owner().Find<SpellLoadout>();
    PlayerLoadout valid;
    if (!loadout || !catalog->TryValidate(loadout->Choices().CopySecondaries(), mode, valid)) return false;
  }
  matchRoster_.clear();
  for (const auto& ref : participants_) {
    const ParticipantId id = ref->ParticipantId();
    if (!id.IsValid()) continue;
    ref->ServerLockLoadout();
    if (!IsInMatchRoster(id)) matchRoster_.push_back(id);
  }
  PublishRoster();
  ServerBeginRound(true);
  return true;
}

void NetworkRoundController::ServerResetSession() {
  if (!IsServer()) return;
  StopSequences();
  participants_.clear();
  spawnPositions_.clear();
  matchRoster_.clear();
  upgradePhase_.Clear();
  currentRound_ = 1;
  nextUpgradeOfferId_ = 1;
  SetState(RoundState::Waiting);
  if (NetworkMatchHub* hub = Hub()) {
    hub->ServerClearScores();
    hub->ServerSetRound(1);
  }
  PublishRoster();
}

// ---- Rounds -------------------------------------------------------------------------------------

void NetworkRoundController::ServerBeginRound(bool resetMatch) {
  if (!IsServer()) return;
  DropDestroyed();
  if (RosterParticipantCount() < 2) {
    ReturnToWaiting(NotEnoughPlayersText);
    return;
  }
  FillRosterBuffer();
  LocalGameplayAuthority* authority = GameplayAuthority();
  NetworkMatchHub* hub = Hub();
  if (resetMatch) {
    eliminationBuffer_.clear();
    for (const auto& ref : participants_) {
      if (!IsInMatchRoster(ref->ParticipantId())) continue;
      if (auto* elimination = ref->Owner().Find<PlayerElimination>()) eliminationBuffer_.emplace_back(elimination);
    }
    if (authority) {
      authority->Configure(engine::MakeRef<IMatchCommandGate>(this), eliminationBuffer_);
      authority->ResetMatch();
    }
    currentRound_ = 1;
    if (hub) hub->ServerClearScores();
    upgradePhase_.Clear();
    for (const auto& ref : participants_) ref->ServerResetMatchProgression();
  } else if (authority) {
    for (const auto& ref : participants_) {
      const ParticipantId id = ref->ParticipantId();
      if (!IsInMatchRoster(id) || authority->FindRuntime(id)) continue;
      authority->TryRegisterSessionParticipant(id, ref->Owner().Find<PlayerElimination>(), false);
    }
    authority->SyncConnectedParticipants(&rosterBuffer_);
    authority->BeginNextRound();
    currentRound_ = authority->CurrentRound();
  }
  if (authority) {
    if (OrvelleCollapseController* arena = authority->Arena()) {
      arena->PrepareRound(authority->Rules().Mode(), resetMatch, currentRound_);
    }
  }
  if (hub) {
    hub->ServerSetRound(currentRound_);
    hub->ServerClearUpgradeSelection();
  }
  PublishScores();
  NetworkProjectile::DestroyAllActiveNetworked();
  for (const auto& ref : participants_) {
    NetworkParticipant& participant = *ref;
    participant.ServerSetActiveInRound(IsInMatchRoster(participant.ParticipantId()));
    participant.ServerClearUpgradeOffer(true);
    ResetToSpawn(participant);
    if (auto* elimination = participant.Owner().Find<PlayerElimination>()) elimination->SetActionsEnabled(false);
  }
  StopSequence(introSequence_);
  introSequence_ = StartSequence(IntroSequence());
}

void NetworkRoundController::ResetToSpawn(NetworkParticipant& participant) {
  const ParticipantId id = participant.ParticipantId();
  engine::Vec3 position = NetworkPrototypeConfig::GetSpawnPosition(id.Value);
  for (const auto& [storedId, stored] : spawnPositions_) {
    if (storedId == id) position = stored;
  }
  engine::Quat rotation = NetworkPrototypeConfig::GetSpawnRotation(id.Value);
  const LocalGameplayAuthority* authority = GameplayAuthority();
  const OrvelleCollapseController* arena = authority ? authority->Arena() : nullptr;
  if (arena && arena->IsDynamic() && IsInMatchRoster(id)) {
    spawnOrderBuffer_.assign(matchRoster_.begin(), matchRoster_.end());
    std::sort(spawnOrderBuffer_.begin(), spawnOrderBuffer_.end());
    const auto index = std::find(spawnOrderBuffer_.begin(), spawnOrderBuffer_.end(), id) - spawnOrderBuffer_.begin();
    if (const auto point = arena->Spawn(static_cast<int>(spawnOrderBuffer_.size()), static_cast<int>(index))) {
      position = *point;
      const engine::Vec3 inward = engine::Flatten(-*point);
      if (engine::SqrMagnitude(inward) >= 0.0001f) rotation = engine::LookRotation(engine::SafeNormalize(inward), engine::Up);
    }
  }
  participant.ServerResetRoundState(position, rotation);
}

void NetworkRoundController::SetActions(bool enabled, bool rosterOnly) {
  for (const auto& ref : participants_) {
    if (rosterOnly && !IsInMatchRoster(ref->ParticipantId())) continue;
    if (auto* elimination = ref->Owner().Find<PlayerElimination>()) elimination->SetActionsEnabled(enabled);
  }
}

engine::Sequence NetworkRoundController::IntroSequence() {
  SetState(RoundState::Resetting);
  const double endsAt =
      ServerTime() + static_cast<double>(NetworkPrototypeConfig::RoundIntroDurationSeconds) + CountdownSeconds;
  if (NetworkMatchHub* hub = Hub()) hub->ServerBeginIntro(endsAt);
  BroadcastStatus("ROUND " + std::to_string(currentRound_));
  while (IsServer() && ServerTime() < endsAt) co_await engine::NextFrame{};
  introSequence_ = 0;
  if (!IsServer()) co_return;
  SetActions(true, true);
  SetState(RoundState::Playing);
  BroadcastStatus(NetworkMatchHub::FightText);
}

void NetworkRoundController::NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult& result) {
  if (!IsServer() || !result.Accepted) return;
  if (NetworkParticipant* participant = FindParticipant(result.ParticipantId)) participant->ServerSyncElimination(true);
  if (state_ == RoundState::Playing && resolutionSequence_ == 0) resolutionSequence_ = StartSequence(ResolutionSequence());
  BroadcastStatus(NetworkMatchSessionRules::DisplayLabel(result.ParticipantId) + " eliminated");
}

engine::Sequence NetworkRoundController::ResolutionSequence() {
  // Every elimination of this step is applied before the round is resolved.
  co_await engine::NextPhysicsStep{};
  LocalGameplayAuthority* authority = GameplayAuthority();
  if (!IsServer() || state_ != RoundState::Playing || !authority) {
    resolutionSequence_ = 0;
    co_return;
  }
  const RoundResolvedResult result = authority->TryResolveRound(RoundWinsToWinMatch);
  if (!result.Resolved) {
    resolutionSequence_ = 0;
    if (RosterParticipantCount() < 2) ReturnToWaiting(NotEnoughPlayersText);
    co_return;
  }
  SetState(RoundState::RoundOver);
  SetActions(false, false);
  NetworkProjectile::DestroyAllActiveNetworked();
  PublishScores();
  const bool won = !result.IsDraw && result.WinnerParticipantId.IsValid();
  if (NetworkMatchHub* hub = Hub()) hub->ServerPublishRoundResult(won ? result.WinnerParticipantId.Value : -1);
  BroadcastStatus(won ? "ROUND WINNER: " + NetworkMatchSessionRules::DisplayLabel(result.WinnerParticipantId)
                      : std::string("ROUND DRAW"));
  if (result.MatchResolved && result.WinnerParticipantId.IsValid()) {
    resolutionSequence_ = 0;
    SetState(RoundState::MatchOver);
    if (NetworkMatchHub* hub = Hub()) hub->ServerPublishMatchResult(result.WinnerParticipantId.Value);
    BroadcastStatus("MATCH WINNER: " + NetworkMatchSessionRules::DisplayLabel(result.WinnerParticipantId));
    co_return;
  }
  const bool tooFew = RosterParticipantCount() < 2;
  co_await engine::Seconds{resetDelaySeconds};
  resolutionSequence_ = 0;
  if (tooFew) {
    ReturnToWaiting(NotEnoughPlayersText);
  } else {
    ServerBeginUpgradeSelection();
  }
}

void NetworkRoundController::StopSequence(engine::SequenceId& id) {
  if (id != 0) engine::Component::StopSequence(id);
  id = 0;
}

void NetworkRoundController::StopSequences() {
  StopSequence(resolutionSequence_);
  StopSequence(introSequence_);
  StopSequence(upgradeSequence_);
}

void NetworkRoundController::ReturnToWaiting(const std::string& message) {
  if (!IsServer()) return;
  StopSequences();
  SetState(RoundState::Waiting);
  upgradePhase_.Clear();
  matchRoster_.clear();
  if (NetworkMatchHub* hub = Hub()) {
    hub->ServerClearUpgradeSelection();
    hub->ServerSetMatchRoster(0);
  }
  NetworkProjectile::DestroyAllActiveNetworked();
  if (LocalGameplayAuthority* authority = GameplayAuthority()) {
    authority->ClearParticipants();
    if (OrvelleCollapseController* arena = authority->Arena()) arena->ClearMatch();
  }
  DropDestroyed();
  for (const auto& ref : participants_) {
    ref->ServerSetActiveInRound(false);
    ResetToSpawn(*ref);
  }
  SetActions(false, false);
  BroadcastStatus(message);
  BroadcastWaitingText();
}

}  // namespace game
