/*
 * Keeps an online match's shared values and passes them between host and devices. Host-side
 * setters test IsServer(), bring their argument into range where one applies and assign a
 * replicated field; the readers turn the raw integers back into a mode, a phase, seats and scores.
 * Spawning puts the hub in its world's slot, which Instance() reads, subscribes to phase changes
 * and links the hub for outside readers; despawning undoes this. Status texts and phase changes
 * end at the same label. Seats run from 0 to 3, and seat n is bit n of every mask.
 */
#include "game/netmatch/NetworkMatchHub.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/GameRules.h"
#include "game/contracts/IStatusLabelProvider.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/HubReadRegistrations.h"
#include "game/netmatch/Utf16Text.h"

namespace game {
namespace {

// Stored per world, so hubs spawned in two worlds do not displace each other.
struct HubSlot {
  engine::Ref<NetworkMatchHub> hub;
};

bool StartsWith(const std::string& text, std::string_view prefix) {
  // The size test refuses a text shorter than the prefix; the comparison then runs on a view and
  // copies no characters.
  return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// Must hold before an id is used as a shift count: shifting by a negative id is undefined, and an
// id of 4 or more would test a bit that belongs to no seat.
bool IsSeat(int participantId) { return participantId >= 0 && participantId <= 3; }

}  // namespace

NetworkMatchHub::NetworkMatchHub()
    : netcode::NetComponent(TypeName),
      broadcastStatusClientRpc(this, BroadcastStatusClientRpcId, netcode::CallDirection::ServerToAll,
                               netcode::Delivery::Reliable,
                               [this](const netcode::CallContext&, const std::optional<std::u16string>& message) {
                                 ReceiveStatus(message);
                               }) {}

NetworkMatchHub* NetworkMatchHub::Instance() {
  // Callers may ask before any hub has spawned, so a missing world, a missing slot and an empty
  // reference each end in null.
  engine::World* world = engine::World::CurrentOrNull();
  HubSlot* slot = world ? world->FindSlot<HubSlot>() : nullptr;
  return slot ? slot->hub.Get() : nullptr;
}

// The raw value goes through GameRules::For, so the answer is the mode of the rules it resolves
// to, not the bare cast.
GameMode NetworkMatchHub::Mode() const { return GameRules::For(static_cast<GameMode>(gameMode.Value())).Mode(); }

RoundState NetworkMatchHub::Phase() const {
  const std::int32_t value = networkedPhase;
  // A value from the wire outside the enumeration reads as Waiting.
  if (value < static_cast<std::int32_t>(RoundState::Waiting) || value > static_cast<std::int32_t>(RoundState::MatchOver)) {
    return RoundState::Waiting;
  }
  return static_cast<RoundState>(value);
}

// The single place that maps a seat to its score field; any other id gives null, which callers
// outside a fixed 0 to 3 loop must test.
const netcode::Replicated<std::int32_t>* NetworkMatchHub::ScoreOf(int participantId) const {
  switch (participantId) {
    case 0: return &networkedScore0;
    case 1: return &networkedScore1;
    case 2: return &networkedScore2;
    case 3: return &networkedScore3;
    default: return nullptr;
  }
}

netcode::Replicated<std::int32_t>* NetworkMatchHub::ScoreOf(int participantId) {
  // Borrows the const overload so the mapping is written once. Casting the const away is allowed
  // because this object is not const here.
  return const_cast<netcode::Replicated<std::int32_t>*>(std::as_const(*this).ScoreOf(participantId));
}

std::int32_t NetworkMatchHub::GetScore(int participantId) const {
  const auto* score = ScoreOf(participantId);
  // An unknown seat reads as 0, the same as a seat without points.
  return score ? score->Value() : 0;
}

bool NetworkMatchHub::IsSlotOccupied(int participantId) const {
  // With mask 5 (binary 0101), seat 2 tests bit value 4 and is occupied, while seat 1 tests 2 and
  // is not.
  return IsSeat(participantId) && (networkedOccupiedMask.Value() & (1 << participantId)) != 0;
}

bool NetworkMatchHub::IsMatchParticipant(int participantId) const {
  // Uses a different mask from IsSlotOccupied, so a seat can be occupied without being in the
  // match, and the reverse.
  return IsSeat(participantId) && (networkedMatchRosterMask.Value() & (1 << participantId)) != 0;
}

void NetworkMatchHub::ServerSetArena(const ArenaSnapshot& state) {
  // Unlike most setters here, this one also needs a spawned hub: an earlier snapshot is dropped,
  // not kept for later.
  if (!IsServer() || !IsSpawned()) return;
  arenaState = state;
}

void NetworkMatchHub::ServerBeginIntro(double endsAt) {
  if (!IsServer()) return;
  introEndsAt = endsAt;
  // Back to the field's initial value, so the previous round's winner does not show through the
  // new intro.
  roundWinner = -2;
}

void NetworkMatchHub::ServerBeginUpgradeSelection(double deadline, std::int32_t requiredMask) {
  if (!IsServer()) return;
  upgradeDeadline = deadline;
  upgradeRequiredMask = requiredMask;
  // A new selection starts without choices; bits left from the last one would otherwise count as
  // made.
  upgradeChosenMask = 0;
}

void NetworkMatchHub::ServerSetUpgradeChosenMask(std::int32_t chosenMask) {
  if (!IsServer()) return;
  // Only seats that must choose can count as having chosen: required 5 and chosen 7 store 5.
  // ServerBeginUpgradeSelection has to come first, since a required mask of 0 turns every choice
  // into 0.
  upgradeChosenMask = chosenMask & upgradeRequiredMask.Value();
}

void NetworkMatchHub::ServerClearUpgradeSelection() {
  if (!IsServer()) return;
  upgradeDeadline = 0.0;
  upgradeRequiredMask = 0;
  upgradeChosenMask = 0;
}

void NetworkMatchHub::ServerPublishMatchResult(std::int32_t winner) {
  if (!IsServer()) return;
  // Every negative winner is stored as -1, so -2 becomes -1 while seat 3 stays 3.
  matchWinner = winner >= 0 ? winner : -1;
}

void NetworkMatchHub::ServerClearMatchResult() {
  if (!IsServer()) return;
  matchWinner = -1;
}

void NetworkMatchHub::ServerPublishRoundResult(std::int32_t winner) {
  if (!IsServer()) return;
  // Stored as given, without the folding of negatives that the match result gets, so -2 and -1
  // stay distinct.
  roundWinner = winner;
}

void NetworkMatchHub::ServerSetQuickPlaySeconds(std::int32_t seconds) {
  if (!IsServer() || !IsSpawned()) return;
  quickPlaySeconds = seconds;
}

void NetworkMatchHub::SetPhase(RoundState phase) {
  if (!IsServer()) return;
  networkedPhase = static_cast<std::int32_t>(phase);
}

void NetworkMatchHub::ServerSetConnectedRoster(std::int32_t connectedCount, std::int32_t occupiedMask) {
  if (!IsServer()) return;
  // Count and mask are limited separately, so the caller keeps them in agreement. A count of 5
  // becomes 4, and a mask of 19 (binary 10011) becomes 3.
  networkedConnectedCount = std::clamp(connectedCount, 0, 4);
  networkedOccupiedMask = occupiedMask & 15;
}

void NetworkMatchHub::ServerSetMatchRoster(std::int32_t matchRosterMask) {
  if (!IsServer()) return;
  networkedMatchRosterMask = matchRosterMask & 15;
}

void NetworkMatchHub::ServerSetRound(std::int32_t round) {
  if (!IsServer()) return;
  // Rounds start at 1: zero and negative numbers are raised to it.
  networkedCurrentRound = round < 2 ? 1 : round;
}

void NetworkMatchHub::ServerSetScore(int participantId, std::int32_t score) {
  if (!IsServer()) return;
  // An id without a seat is ignored, and a negative score is stored as 0.
  if (auto* slot = ScoreOf(participantId)) *slot = std::max(score, 0);
}

void NetworkMatchHub::ServerClearScores() {
  if (!IsServer()) return;
  // Dereferenced without a null test because ids 0 to 3 each have a field; widening the loop needs
  // a matching case in ScoreOf.
  for (int id = 0; id < 4; ++id) *ScoreOf(id) = 0;
  // Results and upgrade choices go with the scores they came from; the phase, round number and
  // rosters stay as they are.
  ServerClearUpgradeSelection();
  ServerClearMatchResult();
  roundWinner = -2;
}

void NetworkMatchHub::BroadcastStatus(const std::optional<std::string>& message) {
  if (!IsServer()) return;
  std::optional<std::u16string> wire;
  if (message) wire = Utf8ToUtf16(*message);
  broadcastStatusClientRpc.Invoke(wire);
}

void NetworkMatchHub::Configure(engine::Label* configuredStatusLabel) { statusLabel = configuredStatusLabel; }

engine::Label* NetworkMatchHub::ResolveStatusLabel() {
  // A label found once is kept, so the scene is searched again only while the reference yields
  // null.
  if (engine::Label* label = statusLabel.Get()) return label;
  // Without a label of its own the hub writes to the scene's developer panel, when there is one.
  const auto* provider = GetScene().FindFirst<IStatusLabelProvider>(true);
  if (engine::Label* label = provider ? provider->ProvidedStatusLabel() : nullptr) statusLabel = label;
  return statusLabel.Get();
}

void NetworkMatchHub::ReceiveStatus(const std::optional<std::u16string>& message) {
  const std::string text = message ? Utf16ToUtf8(*message) : std::string();
  if (engine::Label* label = ResolveStatusLabel()) label->SetText(text);
  // Logged even when no label was found, so the text is not lost on a device without one.
  engine::Log::Info("[NetworkMatch] " + text, this);
}

void NetworkMatchHub::HandlePhaseChanged(std::int32_t current) {
  engine::Label* label = ResolveStatusLabel();
  if (current != static_cast<std::int32_t>(RoundState::Playing) || !label) return;
  const std::string& text = label->Text();
  // The prefixes are case-sensitive and tied to the wording of the waiting and status texts:
  // rewording one of those means changing this list, or the old text stays up during play.
  if (text.empty() || StartsWith(text, "Status:") || StartsWith(text, "Waiting") || StartsWith(text, "CONNECTED")) {
    label->SetText(FightText);
  }
}

void NetworkMatchHub::OnNetworkSpawn() {
  // The latest hub to spawn takes the slot, which is why despawning checks who holds it.
  engine::PerWorld<HubSlot>::Get().hub = this;
  if (IsServer()) {
    const auto* authority = GetScene().FindFirst<LocalGameplayAuthority>(true);
    // Only the host derives the mode, from its scene's authority, or 0 without one; other devices
    // get it by replication.
    gameMode = authority ? static_cast<std::int32_t>(authority->Rules().Mode()) : 0;
  }
  ResolveStatusLabel();
  // The flag keeps a repeated spawn from subscribing twice, which would leave the first token lost
  // and its handler attached.
  if (!phaseSubscribed_) {
    phaseToken_ = networkedPhase.Changed.Subscribe(
        [this](const std::int32_t&, const std::int32_t& current) { HandlePhaseChanged(current); });
    phaseSubscribed_ = true;
  }
  OnlineMatchLinks::Current().matchHub = engine::MakeRef<INetworkMatchPhaseQuery>(this);
  HubReadRegistrations::Link(*this);
}

void NetworkMatchHub::OnNetworkDespawn() {
  if (phaseSubscribed_) {
    networkedPhase.Changed.Unsubscribe(phaseToken_);
    phaseSubscribed_ = false;
  }
  HubSlot& slot = engine::PerWorld<HubSlot>::Get();
  // If another hub has taken the slot since, its slot and links must survive this despawn.
  if (slot.hub.Get() == this) {
    slot.hub.Reset();
    OnlineMatchLinks& links = OnlineMatchLinks::Current();
    // Checked on its own, since the link can point to a different object even while the slot still
    // holds this hub.
    if (links.matchHub.Get() == static_cast<INetworkMatchPhaseQuery*>(this)) links.matchHub.Reset();
    HubReadRegistrations::Unlink(*this);
  }
}

}  // namespace game
