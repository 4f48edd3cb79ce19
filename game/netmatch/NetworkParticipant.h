#pragma once
// The networked side of a wizard in an online match, one per participant object, human or bot,
// spawned by the host. Its replicated values and calls, in declaration order, are the
// participant's wire table: 21 values written by the host alone (rows 8 to 12, the upgrade
// offer, reach the owning client only) and 12 calls under fixed ids. Owner-to-host calls are
// authorised through the host's participant registry (TryAuthorizeSender) and use the bound id,
// never a claimed one; every refused call is dropped without a reply and counted.
//
// Movement: the owning client predicts its own wizard from its moves, sends them at most 30 times
// a second and corrects itself against the host's snapshots (NetworkParticipantMovement.cpp).
// Casts travel from the owner (checked, anticipated, sent) to the host (checked again,
// submitted), and the authority's cast and hit results come back to every device as calls
// (NetworkParticipantCasting.cpp).
//
// On spawn it wires the gameplay components of its object: the host simulates (authority
// bindings, elimination on), other peers hold a kinematic copy that the replicated values drive.
// The input gate switches the local player's input with the match phase, the round and the
// online menu. It runs its callbacks at order -20, before the default order.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Math.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/GameplayRecords.h"
#include "game/contracts/INetworkedObject.h"
#include "game/contracts/INetworkedParticipantQuery.h"
#include "game/contracts/ParticipantId.h"
#include "game/gameplay/participant/IRoundParticipation.h"
#include "game/netmatch/NetworkCastPresentationState.h"
#include "game/input/ILocalPresentationPose.h"
#include "game/netmatch/NetworkLoadoutCodec.h"
#include "game/netmatch/NetworkMovementState.h"
#include "game/spells/PlayerLoadout.h"
#include "game/spells/SpellEnums.h"
#include "netcode/NetComponent.h"
#include "netcode/RemoteCall.h"
#include "netcode/Replicated.h"
#include "netcode/ReplicatedList.h"
#include "netcode/Text64.h"

namespace engine {
class Entity;
class Rigidbody;
class Collider;
}  // namespace engine

namespace netcode {
class NetworkTransform;
}

namespace game {

class IGameplayAuthority;
class LocalGameplayAuthority;
class MobileInputController;
class MovementSpellExecutor;
class NetworkCastPresentation;
class NetworkCommandForwarder;
class NetworkParticipantRegistry;
class NetworkRoundController;
class NetworkUpgradeOffer;
class OrvelleCollapseController;
class ParticipantCommandSource;
class ParticipantHealth;
class ParticipantIdentity;
class ParticipantSpellState;
class PlayerElimination;
class PlayerImpact;
class PlayerInputController;
class PlayerMovement;
class SpellCaster;
class SpellLoadout;
class SpellUpgradeDefinition;

class NetworkParticipant final : public netcode::NetComponent,
                                 public INetworkedObject,
                                 public INetworkedParticipantQuery,
                                 public IRoundParticipation,
                                 public ILocalPresentationPose {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  using ClientId = netcode::ClientId;
  static constexpr int Order = -20;
  static constexpr std::uint32_t SubmitLoadoutId = 857892767;
  static constexpr std::uint32_t SubmitMoveId = 212533448;
  static constexpr std::uint32_t ReceiveAuthoritativeMovementId = 1110771532;
  static constexpr std::uint32_t ResetPredictionOwnerId = 2073062630;
  static constexpr std::uint32_t SubmitCastId = 516562967;
  static constexpr std::uint32_t SubmitUpgradeChoiceId = 4004380405u;
  static constexpr std::uint32_t RequestRematchId = 426114507;
  static constexpr std::uint32_t NotifyUpgradeAppliedOwnerId = 2015821448;
  static constexpr std::uint32_t NotifyCastPresentedId = 2436725056u;
  static constexpr std::uint32_t NotifyBlinkRebaseOwnerId = 1270566003;
  static constexpr std::uint32_t NotifySpellCastRejectedOwnerId = 4197695995u;
  static constexpr std::uint32_t NotifyAuthoritativeHitId = 3732132454u;

  NetworkParticipant();
  ~NetworkParticipant() override;
  int ExecutionOrder() const override { return Order; }

  // ---- Replicated values, in wire order ----
  netcode::Replicated<PlayerLoadout> networkedLoadout{this, PlayerLoadout{}};
  netcode::Replicated<bool> loadoutLocked{this, false};
  netcode::Replicated<std::int32_t> networkedParticipantId{this, -1};
  netcode::Replicated<float> networkedImpact{this, 0.0f};
  netcode::Replicated<bool> networkedEliminated{this, false};
  netcode::Replicated<bool> networkedActiveInRound{this, false};
  netcode::Replicated<bool> networkedIsBot{this, false};
  netcode::Replicated<std::int32_t> networkedUpgradeOfferId{this, 0, netcode::ReadPermission::Owner};
  netcode::Replicated<std::int32_t> networkedUpgradeOfferRound{this, 0, netcode::ReadPermission::Owner};
  netcode::Replicated<netcode::Text64> networkedUpgradeChoice0{this, netcode::Text64{}, netcode::ReadPermission::Owner};
  netcode::Replicated<netcode::Text64> networkedUpgradeChoice1{this, netcode::Text64{}, netcode::ReadPermission::Owner};
  netcode::Replicated<netcode::Text64> networkedUpgradeChoice2{this, netcode::Text64{}, netcode::ReadPermission::Owner};
  netcode::Replicated<bool> networkedHasChosenUpgrade{this, false};
  netcode::ReplicatedList<netcode::Text64> appliedUpgradeIds{this};
  netcode::Replicated<engine::Vec2> networkedSurvival{this, engine::Vec2(100.0f, 0.0f)};
  netcode::Replicated<double> networkedShieldExpiry{this, 0.0};
  netcode::Replicated<double> networkedReflectionExpiry{this, 0.0};
  netcode::Replicated<glm::vec4> networkedGravity{this, glm::vec4(0.0f)};
  netcode::Replicated<double> networkedGravityExpiry{this, 0.0};
  netcode::Replicated<glm::vec4> networkedMeteor{this, glm::vec4(0.0f)};
  netcode::Replicated<double> networkedMeteorImpactAt{this, 0.0};

  // ---- Remote calls, in wire order ----
  netcode::RemoteCall<std::int32_t, std::optional<std::vector<std::uint8_t>>> SubmitLoadoutServerRpc;
  netcode::RemoteCall<engine::Vec2, engine::Vec3, bool, std::uint32_t, std::uint32_t> SubmitMoveServerRpc;
  netcode::RemoteCall<engine::Vec3, engine::Quat, engine::Vec3, std::int32_t, std::uint32_t, std::uint32_t, bool,
                      std::uint32_t>
      ReceiveAuthoritativeMovementRpc;
  netcode::RemoteCall<engine::Vec3, engine::Quat, std::uint32_t> ResetPredictionOwnerRpc;
  netcode::RemoteCall<std::int32_t, engine::Vec3, std::uint32_t, std::int32_t> SubmitCastServerRpc;
  netcode::RemoteCall<std::int32_t, std::int32_t, std::int32_t, std::uint32_t> SubmitUpgradeChoiceServerRpc;
  netcode::RemoteCall<> RequestRematchServerRpc;
  netcode::RemoteCall<std::int32_t> NotifyUpgradeAppliedOwnerRpc;
  netcode::RemoteCall<std::int32_t, std::uint32_t, std::int32_t, engine::Vec3, engine::Vec3, float, float, engine::Vec3,
                      float>
      NotifyCastPresentedRpc;
  netcode::RemoteCall<engine::Vec3, engine::Quat, std::uint32_t> NotifyBlinkRebaseOwnerRpc;
  netcode::RemoteCall<std::int32_t, std::uint32_t, std::int32_t> NotifySpellCastRejectedOwnerRpc;
  netcode::RemoteCall<engine::Vec3, engine::Vec3, float, std::int32_t, bool, bool, bool, engine::Vec3, engine::Vec3,
                      bool, bool, SpellId>
      NotifyAuthoritativeHitRpc;

  // ---- Identity and state ----
  game::ParticipantId ParticipantId() const;
  bool IsBot() const override;
  bool IsLocalHuman() const override;
  bool IsActiveInRound() const override { return networkedActiveInRound.Value(); }
  bool TakesPartInCurrentRound() const override { return IsActiveInRound(); }
  bool IsSpawnedAndOwnedHere() const override { return IsSpawned() && IsOwner(); }
  float ReplicatedImpact() const { return networkedImpact.Value(); }
  bool ReplicatedEliminated() const { return networkedEliminated.Value(); }
  float ReplicatedHealth() const { return networkedSurvival.Value().x; }
  bool ReplicatedVoidExposed() const { return networkedSurvival.Value().y > 0.0f; }
  double ReplicatedShieldExpiry() const { return networkedShieldExpiry.Value(); }
  bool HasChosenUpgrade() const { return networkedHasChosenUpgrade.Value(); }
  std::int32_t CurrentUpgradeOfferId() const { return networkedUpgradeOfferId.Value(); }
  std::int32_t CurrentUpgradeOfferRound() const { return networkedUpgradeOfferRound.Value(); }
  const PlayerLoadout& AuthoritativeLoadout() const { return networkedLoadout.Value(); }
  bool CanSelectLoadout() const;
  // Active in the round, not eliminated, and the hub is in Playing.
  bool IsMatchPlayActive() const;

  // ---- Host set-up and setters (nothing on a peer that is not the host) ----
  void ConfigureServer(game::ParticipantId participantId, engine::Ref<LocalGameplayAuthority> authority,
                       std::shared_ptr<const NetworkParticipantRegistry> participantRegistry,
                       engine::Ref<NetworkRoundController> roundController,
                       bool isBot);
  void ConfigureInitialLoadout(const PlayerLoadout& choices) { initialLoadout_ = choices; }
  void ConfigureUpgradeCatalog(std::vector<Upgrade> configuredCatalog) { upgradeCatalog_ = std::move(configuredCatalog); }
  const std::vector<Upgrade>& UpgradeCatalog() const { return upgradeCatalog_; }
  void ServerPublishParticipantId();
  void ServerSetBot(bool isBot);
  void ServerSetActiveInRound(bool active);
  void SetMatchPlayEnabled(bool enabled);
  void ServerSyncImpact(float currentImpact);
  void ServerSyncElimination(bool eliminated);
  void ServerResetRoundState(const engine::Vec3& position, const engine::Quat& rotation);
  void ServerLockLoadout();
  void ServerPublishUpgradeOffer(const NetworkUpgradeOffer* offer);
  void ServerClearUpgradeOffer(bool clearReadiness);
  void ServerRecordAppliedUpgrade(const SpellUpgradeDefinition* upgrade);
  void ServerResetMatchProgression();

  // ---- Owner side ----
  bool RequestLoadout(const PlayerLoadout& choices);
  bool TryGetCurrentUpgradeOffer(std::span<Upgrade> destination, std::int32_t& offerId, std::int32_t& round) const;
  bool ForwardUpgradeChoice(std::int32_t offerId, std::int32_t choiceIndex);
  bool RequestRematch();
  std::int32_t GetSpellLevel(int slotIndex) const;
  void DisableLocalInput() { SetLocalInputEnabled(false); }
  // Moves and casts of the owner's command source (through the forwarder). A move predicts and
  // is sent at most every 1/30 s (a stop at once); a cast is true when it was checked,
  // anticipated and sent to the host.
  bool ForwardMoveCommand(const MoveCommand& command);
  bool ForwardCastCommand(const CastSpellCommand& command);
  // The cast bookkeeping of the current round, every peer; the owner's ring flashes (null
  // except for the local human on a client).
  const NetworkCastPresentationState& CastPresentationState() const { return castState_; }
  NetworkCastPresentation* CastPresentation() const;

  // ---- Host: sender authorisation ----
  // Authorised when the registry binds the sender to this participant's id and the sender owns
  // the object; `bound` is the registry's id for the sender (Invalid when unknown).
  bool TryAuthorizeSender(ClientId sender, game::ParticipantId& bound) const;
  // Calls this participant dropped after the layer let them through: owner calls refused on
  // the host, and malformed cast or hit answers on a client.
  std::uint64_t DroppedCalls() const { return droppedCalls_; }
  std::uint32_t ServerMovementEpoch() const { return serverMovementEpoch_; }
  // The last cast sequence the host consumed for this participant (0 after a round reset).
  std::uint32_t LastServerCastSequence() const { return lastServerCastSequence_; }
  // Host: bump the movement epoch, teleport the pose synchronisation to `destination` and send
  // the owner the re-base (after an accepted blink, rewind or rift swap).
  void PublishAuthoritativeTeleport(const engine::Vec3& destination);

  // ---- Owner prediction (diagnostics read by the debug overlay) ----
  engine::Vec3 LocalPresentationPosition() const override;
  void ResetPredictionState(const engine::Vec3& position, const engine::Quat& rotation, bool resetSequences);
  // Focus lost or paused: one stop sent, the predicted wizard frozen until focus returns.
  void InterruptLocalPrediction();
  void ResumeLocalPrediction();
  std::uint32_t LatestSentInputSequence() const { return move_.latestSentInputSequence; }
  std::uint32_t LastAcknowledgedInputSequence() const { return move_.lastAcknowledgedInputSequence; }
  int UnacknowledgedInputCount() const { return move_.predictedInputs.Count(); }
  std::uint32_t LastReceivedServerTick() const { return move_.lastReceivedServerTick; }
  std::uint32_t LastReceivedMovementEpoch() const { return move_.lastReceivedMovementEpoch; }
  float LastPositionError() const { return move_.lastPositionError; }
  NetworkMovementCorrection LastCorrection() const { return move_.lastCorrection; }
  const NetworkMovementMetrics& MovementMetrics() const { return move_.movementMetrics; }
  const NetworkMovementMetrics& UnadjustedMovementMetrics() const { return move_.unadjustedMetrics; }
  const NetworkMovementState& MovementState() const { return move_; }

  // Host handlers of the authority's events: the cast and hit relays, the knockback epoch.
  void HandleSpellCastResolved(const SpellCastResult& result);
  void HandleSpellHitResolved(const SpellHitResult& result);
  void HandleAuthoritativeKnockbackApplied(game::ParticipantId participant);

  // Finds a participant upgrade by exact id in this peer's catalog.
  Upgrade FindUpgrade(std::string_view upgradeId) const;
  void RebuildReplicatedRuntimeSpellState();
  void RefreshOwnerInputGate(std::optional<bool> serverCombatAllowed = std::nullopt);
  bool LocalInputAllowed() const { return lastOwnerInputAllowed_; }

  NetworkCommandForwarder* CommandForwarder() const;
  std::uint32_t LocalUpgradeSequence() const { return localUpgradeSequence_; }

  // Adds the networked object, the identity and the command source when missing.
  void OnWake() override;
  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override;
  void OnDestroyed() override;
  // The owning client's correction counts, logged once as its wizard goes.
  void LogOwnerCorrections();
  void FollowWhileEliminated(float error, const engine::Vec3& position, const engine::Quat& rotation);
  void OnPhysicsStep() override;
  void OnAfterFrame() override;
  void OnAppPause(bool paused) override;
  void OnAppFocus(bool focused) override;

 private:
  // Receivers.
  void ReceiveLoadout(ClientId sender, std::int32_t claimed, const std::optional<std::vector<std::uint8_t>>& secondary);
  void ReceiveUpgradeChoice(ClientId sender, std::int32_t claimed, std::int32_t offerId, std::int32_t choiceIndex,
                            std::uint32_t sequence);
  void ReceiveRematch(ClientId sender);
  void ReceiveUpgradeApplied(std::int32_t spellSlot);
  void DropCall() { ++droppedCalls_; }
  // Cast path (NetworkParticipantCasting.cpp).
  void ReceiveCast(ClientId sender, std::int32_t slot, const engine::Vec3& aim, std::uint32_t sequence,
                   std::int32_t round);
  void ReceiveCastPresented(std::int32_t slot, std::uint32_t sequence, std::int32_t round, const engine::Vec3& origin,
                            const engine::Vec3& destination, float radius, float cooldown, const engine::Vec3& aim,
                            float shockRange);
  void ReceiveCastRejected(std::int32_t slot, std::uint32_t sequence, std::int32_t round);
  void ReceiveAuthoritativeHit(const engine::Vec3& position, const engine::Vec3& direction, float magnitude,
                               std::int32_t sourceId, bool blocked, bool reflected, bool swapped,
                               const engine::Vec3& sourcePosition, const engine::Vec3& targetPosition, bool shock,
                               bool repulse, SpellId spell);
  void PresentConfirmedCast(SpellId spell, bool anticipated, const engine::Vec3& origin,
                            const engine::Vec3& destination, float radius, const engine::Vec3& aim, float shockRange);
  engine::Vec3 CastAnticipationPosition() const;
  // The local human's ring flashes on a client: found or added, and prepared.
  void PrepareCastPresentation();
  void ClearCastPresentation();
  // Clears the presentation and gives the bookkeeping to the hub's round (-1 without a hub).
  void ResetCastAnticipation();
  // After every frame: a new round resets, leaving play clears.
  void RefreshCastPresentationAfterFrame();
  void ReceiveMove(ClientId sender, const engine::Vec2& movement, const engine::Vec3& aim, bool aiming,
                   std::uint32_t sequence, std::uint32_t epoch);
  void ReceiveAuthoritativeMovement(const engine::Vec3& position, const engine::Quat& rotation,
                                    const engine::Vec3& velocity, std::int32_t participantId,
                                    std::uint32_t acknowledged, std::uint32_t epoch, bool locked, std::uint32_t tick);
  void ReceiveResetPrediction(const engine::Vec3& position, const engine::Quat& rotation, std::uint32_t epoch);
  void ReceiveBlinkRebase(const engine::Vec3& position, const engine::Quat& rotation, std::uint32_t epoch);

  // Movement loop.
  bool IsOwningClient() const { return IsSpawned() && IsOwner() && !IsServer(); }
  void IntegratePredictedState(const engine::Vec2& moveInput, const engine::Vec3& aimDirection, bool isAiming,
                               float deltaTime);
  engine::Vec3 IntegrateArenaPosition(const engine::Vec3& origin, const engine::Vec2& input, float speed,
                                      float delta) const;
  void ApplyOwnerVisualSmoothing();
  void ApplyOwnerPresentationPose();
  void ResetServerMovementIntake();
  void ServerMovementStep();
  void StopSilentOwner();
  void SendAuthoritativeOwnerSnapshot();
  void SubmitServerStop(const engine::Vec3& aim);
  double UnscaledNow() const;

  // Wiring.
  void FindSiblings();
  GameMode AuthorityMode() const;
  static GameMode HubMode();
  static bool HubPhaseIs(RoundState phase);
  void AssignInitialLoadout();
  void ApplyServerAuthorityBindings();
  void BindServerAuthorityEvents();
  void UnbindServerAuthorityEvents();
  void ConfigureLocalPresentation();
  void PushReplicatedStateToComponents();
  void ApplyIdentityPresentation();
  void PointCameraAtVisualRoot();
  void SetLocalInputEnabled(bool enabled);
  void SetColliderEnabled(bool enabled);
  // Host: collider on and body dynamic exactly while it takes part in the round.
  void ApplyRoundPresence(bool active);
  void SubscribeHandlers();
  void UnsubscribeHandlers();
  void PublishHostStep();

  // Client change handlers.
  void HandleLoadoutChanged(const PlayerLoadout& previous, const PlayerLoadout& current);
  void HandleParticipantIdChanged();
  void HandleImpactChanged(float current);
  void HandleEliminatedChanged(bool current);
  void HandleActiveInRoundChanged();
  void HandleBotChanged(bool current);
  void HandleSurvivalChanged();
  void HandleShieldChanged();
  void HandleGravityChanged();
  void HandleMeteorChanged();
  void HandleAppliedUpgradeListChanged();

  engine::Ref<ParticipantIdentity> identity_;
  engine::Ref<ParticipantCommandSource> commandSource_;
  engine::Ref<PlayerMovement> movement_;
  engine::Ref<PlayerImpact> impact_;
  engine::Ref<PlayerElimination> elimination_;
  engine::Ref<PlayerInputController> desktopInput_;
  engine::Ref<MobileInputController> mobileInput_;
  engine::Ref<netcode::NetworkTransform> networkTransform_;
  engine::Ref<engine::Entity> visualRoot_;
  engine::Ref<SpellCaster> spellCaster_;
  engine::Ref<MovementSpellExecutor> movementSpellExecutor_;
  engine::Ref<SpellLoadout> spellLoadout_;
  engine::Ref<ParticipantHealth> health_;
  engine::Ref<ParticipantSpellState> spellState_;
  engine::Ref<OrvelleCollapseController> arena_;

  bool configuredAsBot_ = false;
  engine::Ref<LocalGameplayAuthority> serverAuthority_;
  // The director's; once it is gone no sender is authorised.
  std::weak_ptr<const NetworkParticipantRegistry> registry_;
  engine::Ref<NetworkRoundController> serverRoundController_;
  std::vector<Upgrade> upgradeCatalog_;
  PlayerLoadout initialLoadout_;
  engine::Ref<NetworkCommandForwarder> commandForwarder_;

  bool ownerInputGateInitialized_ = false;
  bool lastOwnerInputAllowed_ = false;
  std::uint32_t localUpgradeSequence_ = 0;
  std::uint32_t serverMovementEpoch_ = 0;
  std::uint32_t lastServerCastSequence_ = 0;
  NetworkCastPresentationState castState_;
  engine::Ref<NetworkCastPresentation> castPresentation_;
  NetworkMovementState move_;
  bool correctionsLogged_ = false;
  std::uint64_t droppedCalls_ = 0;
  std::vector<engine::Subscription> subscriptions_;
  std::vector<engine::Subscription> authoritySubscriptions_;
};

}  // namespace game
