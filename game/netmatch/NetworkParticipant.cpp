// The participant's wire table, its reads and the host's receivers of owner calls.
#include "game/netmatch/NetworkParticipant.h"

#include "engine/core/Entity.h"
#include "game/netmatch/NetworkCommandForwarder.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/spells/LoadoutSelectionRules.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "netcode/NetworkManager.h"

namespace game {

using netcode::CallContext;
using netcode::CallDirection;
using netcode::Delivery;

// Binds each remote call to its fixed id, direction, delivery and a handler that forwards to a
// member function. C++ builds members in the order the header declares them, whatever order is
// written here, and that declaration order is also the wire order, so a call is added or moved in
// the header first. The handlers capture this and therefore rely on the calls living inside the
// participant.
NetworkParticipant::NetworkParticipant()
    : netcode::NetComponent("NetworkParticipant"),
      SubmitLoadoutServerRpc(this, SubmitLoadoutId, CallDirection::OwnerToServer, Delivery::Reliable,
                             [this](const CallContext& c, std::int32_t claimed,
                                    const std::optional<std::vector<std::uint8_t>>& secondary) {
                               // The sender comes from the call context, not from the payload, so
                               // the receiver can compare it with the id the payload claims.
                               ReceiveLoadout(c.sender, claimed, secondary);
                             }),
      SubmitMoveServerRpc(this, SubmitMoveId, CallDirection::OwnerToServer, Delivery::Reliable,
                          [this](const CallContext& c, const engine::Vec2& movement, const engine::Vec3& aim,
                                 bool aiming, std::uint32_t sequence, std::uint32_t epoch) {
                            ReceiveMove(c.sender, movement, aim, aiming, sequence, epoch);
                          }),
      ReceiveAuthoritativeMovementRpc(this, ReceiveAuthoritativeMovementId, CallDirection::ServerToOwner,
                                      Delivery::Unreliable,
                                      [this](const CallContext&, const engine::Vec3& position,
                                             const engine::Quat& rotation, const engine::Vec3& velocity,
                                             std::int32_t participantId, std::uint32_t acknowledged,
                                             std::uint32_t epoch, bool locked, std::uint32_t tick) {
                                        // Each snapshot carries a whole pose with its
                                        // acknowledgement, epoch and tick, so a later one can
                                        // stand in for one lost on the unreliable channel. The
                                        // resets and re-bases below are single events and go
                                        // reliably.
                                        ReceiveAuthoritativeMovement(position, rotation, velocity, participantId,
                                                                     acknowledged, epoch, locked, tick);
                                      }),
      ResetPredictionOwnerRpc(this, ResetPredictionOwnerId, CallDirection::ServerToOwner, Delivery::Reliable,
                              [this](const CallContext&, const engine::Vec3& position, const engine::Quat& rotation,
                                     std::uint32_t epoch) { ReceiveResetPrediction(position, rotation, epoch); }),
      SubmitCastServerRpc(this, SubmitCastId, CallDirection::OwnerToServer, Delivery::Reliable,
                          [this](const CallContext& c, std::int32_t slot, const engine::Vec3& aim,
                                 std::uint32_t sequence, std::int32_t round) {
                            ReceiveCast(c.sender, slot, aim, sequence, round);
                          }),
      SubmitUpgradeChoiceServerRpc(this, SubmitUpgradeChoiceId, CallDirection::OwnerToServer, Delivery::Reliable,
                                   [this](const CallContext& c, std::int32_t claimed, std::int32_t offerId,
                                          std::int32_t choiceIndex, std::uint32_t sequence) {
                                     ReceiveUpgradeChoice(c.sender, claimed, offerId, choiceIndex, sequence);
                                   }),
      RequestRematchServerRpc(this, RequestRematchId, CallDirection::OwnerToServer, Delivery::Reliable,
                              [this](const CallContext& c) { ReceiveRematch(c.sender); }),
      NotifyUpgradeAppliedOwnerRpc(this, NotifyUpgradeAppliedOwnerId, CallDirection::ServerToOwner, Delivery::Reliable,
                                   [this](const CallContext&, std::int32_t slot) { ReceiveUpgradeApplied(slot); }),
      NotifyCastPresentedRpc(this, NotifyCastPresentedId, CallDirection::ServerToAll, Delivery::Reliable,
                             [this](const CallContext&, std::int32_t slot, std::uint32_t sequence, std::int32_t round,
                                    const engine::Vec3& origin, const engine::Vec3& destination, float radius,
                                    float cooldown, const engine::Vec3& aim, float shockRange) {
                               ReceiveCastPresented(slot, sequence, round, origin, destination, radius, cooldown, aim,
                                                    shockRange);
                             }),
      NotifyBlinkRebaseOwnerRpc(this, NotifyBlinkRebaseOwnerId, CallDirection::ServerToOwner, Delivery::Reliable,
                                [this](const CallContext&, const engine::Vec3& position, const engine::Quat& rotation,
                                       std::uint32_t epoch) { ReceiveBlinkRebase(position, rotation, epoch); }),
      NotifySpellCastRejectedOwnerRpc(this, NotifySpellCastRejectedOwnerId, CallDirection::ServerToOwner,
                                      Delivery::Reliable,
                                      [this](const CallContext&, std::int32_t slot, std::uint32_t sequence,
                                             std::int32_t round) { ReceiveCastRejected(slot, sequence, round); }),
      NotifyAuthoritativeHitRpc(this, NotifyAuthoritativeHitId, CallDirection::ServerToAll, Delivery::Reliable,
                                [this](const CallContext&, const engine::Vec3& position, const engine::Vec3& direction,
                                       float magnitude, std::int32_t sourceId, bool blocked, bool reflected,
                                       bool swapped, const engine::Vec3& sourcePosition,
                                       const engine::Vec3& targetPosition, bool shock, bool repulse, SpellId spell) {
                                  // Several neighbouring arguments are plain bools, so the
                                  // compiler can't notice two that are swapped. Their order has to
                                  // match the RemoteCall type in the header, this lambda and the
                                  // receiver.
                                  ReceiveAuthoritativeHit(position, direction, magnitude, sourceId, blocked, reflected,
                                                          swapped, sourcePosition, targetPosition, shock, repulse,
                                                          spell);
                                }) {}

NetworkParticipant::~NetworkParticipant() = default;

// Tries the cached identity first, then looks for one on the owning entity, and last falls back to
// the replicated number, which is -1 until the host has set it. The component found by the lookup
// isn't cached here.
game::ParticipantId NetworkParticipant::ParticipantId() const {
  if (ParticipantIdentity* id = identity_.Get()) return id->Id();
  if (auto* found = Owner().Find<ParticipantIdentity>()) return found->Id();
  return game::ParticipantId(networkedParticipantId.Value());
}

// The host answers from its own configuration, so its result doesn't depend on the replicated flag
// having been written yet; other peers have just that flag to go by.
bool NetworkParticipant::IsBot() const { return IsServer() ? configuredAsBot_ : networkedIsBot.Value(); }

// Ownership alone isn't enough, since a bot's object has an owner too.
bool NetworkParticipant::IsLocalHuman() const { return IsSpawned() && IsOwner() && !IsBot(); }

GameMode NetworkParticipant::HubMode() {
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  return hub ? hub->Mode() : GameMode::OrvelleSurvival;
}

// Without a hub the answer is false for every phase, so IsMatchPlayActive is false as well.
bool NetworkParticipant::HubPhaseIs(RoundState phase) {
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  return hub && hub->Phase() == phase;
}

// Takes the mode from the bound authority's rules, unlike HubMode, which asks the hub. Both fall
// back to the same mode when their source is absent.
GameMode NetworkParticipant::AuthorityMode() const {
  const LocalGameplayAuthority* authority = serverAuthority_.Get();
  return authority ? authority->Rules().Mode() : GameMode::OrvelleSurvival;
}

bool NetworkParticipant::IsMatchPlayActive() const {
  return networkedActiveInRound.Value() && !networkedEliminated.Value() && HubPhaseIs(RoundState::Playing);
}

NetworkCommandForwarder* NetworkParticipant::CommandForwarder() const { return commandForwarder_.Get(); }

// Callers must test the result and not just the id: if the registry binds the sender to 2 and the
// call arrives on participant 3, this returns false although bound holds 2.
bool NetworkParticipant::TryAuthorizeSender(ClientId sender, game::ParticipantId& bound) const {
  bound = game::ParticipantId::Invalid();
  // The locked pointer keeps the registry alive until this function returns; an expired one
  // refuses the sender.
  const auto registry = registry_.lock();
  if (!registry || !registry->TryGetParticipantId(sender, bound)) return false;
  // The registry entry and the object's ownership must agree, so a sender that satisfies just one
  // of them is refused.
  return bound == ParticipantId() && sender == OwnerId();
}

// ---- Receivers of owner calls ----

void NetworkParticipant::ReceiveLoadout(ClientId sender, std::int32_t claimed,
                                        const std::optional<std::vector<std::uint8_t>>& secondary) {
  // DropCall returns void, so this form counts the refusal and leaves in one statement. Nothing of
  // the loadout changes before TryAssign at the end of the checks.
  if (!IsServer()) return DropCall();
  game::ParticipantId bound;
  // The order matters: bound is filled by the authorisation before it is compared with the claimed
  // id.
  const bool owns = TryAuthorizeSender(sender, bound) && bound.Value == claimed;
  // Exactly three ids, or the request is not a loadout at all.
  if (!owns || !secondary || secondary->size() != PlayerLoadout::WireSize) return DropCall();
  // The size check above keeps the index in range. The cast takes each byte as it comes, so these
  // ids mean nothing until TryAccept has judged them.
  std::array<SpellId, PlayerLoadout::WireSize> requested{};
  for (std::size_t i = 0; i < requested.size(); ++i) requested[i] = static_cast<SpellId>((*secondary)[i]);
  SpellLoadout* loadout = spellLoadout_.Get();
  // With no round controller, the rules are given Playing as the phase.
  const RoundState phase = serverRoundController_ ? serverRoundController_->State() : RoundState::Playing;
  const auto catalog = SpellCatalog::Load();
  PlayerLoadout accepted;
  // Evaluation stops at the first failure: the null test guards the SelectionLocked call, and
  // TryAccept has to fill accepted before TryAssign uses it. Both get the same catalog and mode,
  // so the choice is judged and assigned on the same terms.
  if (!loadout ||
      !LoadoutSelectionRules::TryAccept(catalog.get(), AuthorityMode(), phase, loadout->SelectionLocked(), owns,
                                        requested, accepted) ||
      !loadout->TryAssign(accepted, catalog.get(), AuthorityMode())) {
    return DropCall();
  }
  // Published from the component after the assignment, not from the request, so peers receive what
  // the host really holds.
  networkedLoadout = loadout->Choices();
}

// Authorises the sender, then hands the choice to the round controller. The offer id and choice
// index are passed on unchecked here, so judging them is left to the controller.
void NetworkParticipant::ReceiveUpgradeChoice(ClientId sender, std::int32_t claimed, std::int32_t offerId,
                                              std::int32_t choiceIndex, std::uint32_t sequence) {
  if (!IsServer()) return DropCall();
  game::ParticipantId bound;
  // Sequence 0 is refused, so a sender has to start counting at 1. Past this line the claimed id
  // equals the bound one, which is why it can be used below.
  if (!TryAuthorizeSender(sender, bound) || sequence == 0 || bound.Value != claimed) return DropCall();
  NetworkRoundController* controller = serverRoundController_.Get();
  if (!controller) return;
  const UpgradeChoiceCommand command(game::ParticipantId(claimed), offerId, choiceIndex, sequence);
  controller->ServerSubmitUpgradeChoice(game::ParticipantId(claimed), command);
}

void NetworkParticipant::ReceiveRematch(ClientId sender) {
  // Only the host's own player may restart the match, and only through its own seat.
  game::ParticipantId bound;
  // The host check alone would let the host's client call through another participant's object;
  // the authorisation ties the call to its own seat.
  if (!IsServer() || sender != netcode::ServerClientId || !TryAuthorizeSender(sender, bound)) return DropCall();
  if (NetworkRoundController* controller = serverRoundController_.Get()) controller->ServerTryRestartMatch();
}

// Plays the selection feedback on the owning client. The slot in the call isn't read, and on the
// host the function returns at once, so a host player gets no feedback by this path.
void NetworkParticipant::ReceiveUpgradeApplied(std::int32_t) {
  if (IsServer()) return;
  CombatFeedback::UpgradeSelected();
}

// ---- Host handlers of the authority's events ----

void NetworkParticipant::HandleAuthoritativeKnockbackApplied(game::ParticipantId participant) {
  // The event names the participant it concerns, so others are filtered out here; otherwise one
  // knockback would raise the epoch of each participant that hears it. Going from 4 to 5 is
  // enough, because RequiresAuthoritativeBaselineReset looks for any difference between epochs.
  if (!IsServer() || participant != ParticipantId()) return;
  // Input sent before the knockback is stale from now on.
  ++serverMovementEpoch_;
}

}  // namespace game
