// The movement loop of a networked participant: the owning client's prediction, sending and
// smoothing; the host's intake, silent-owner stop, epochs and snapshots; the owner's
// reconciliation against those snapshots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/gameplay/participant/PlayerMovementSimulation.h"
#include "game/input/MobileInputController.h"
#include "game/netmatch/NetworkBlinkPrediction.h"
#include "game/netmatch/NetworkMovementCommandValidator.h"
#include "game/netmatch/NetworkMovementReconciliation.h"
#include "game/netmatch/NetworkMovementSequence.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/spells/SpellCaster.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkTransform.h"

namespace game {

namespace {
using Config = NetworkPrototypeConfig;
// Compared with squared lengths, so 0.0001 stands for a stick deflection of 0.01. Anything at or
// below that counts as standing still.
constexpr float MovingSqrEpsilon = 0.0001f;
constexpr float FallbackWalkingSpeed = 6.0f;
// Planar speed above 1.5 × walking speed means something other than walking moved the wizard.
constexpr float ForcedHardSpeedFactorSquared = 2.25f;
// A grounded walker's vertical speed stays near 0; beyond this the host's body is in the air.
constexpr float AirborneVerticalSpeed = 1.0f;
constexpr float VisualCompleteSqr =
    Config::VisualCorrectionCompleteDistance * Config::VisualCorrectionCompleteDistance;

float SquaredLength(const engine::Vec2& v) { return v.x * v.x + v.y * v.y; }
}  // namespace

// Send intervals, the input timeout and the snapshot rate all use this clock, so a changed time
// scale does not stretch them.
double NetworkParticipant::UnscaledNow() const { return GetScene().GetWorld().GetTime().UnscaledTimeAsDouble(); }

// For the owner the drawn root is the predicted position plus what is left of a correction, which
// can differ from the entity's transform. Other devices, or an owner without a visual root, get
// the transform.
engine::Vec3 NetworkParticipant::LocalPresentationPosition() const {
  if (IsSpawned() && IsOwner()) {
    if (const engine::Entity* root = visualRoot_.Get()) return root->GetTransform().Position();
  }
  return GetTransform().Position();
}

// ---- Owner intake and sending ----

bool NetworkParticipant::ForwardMoveCommand(const MoveCommand& command) {
  if (!IsOwningClient() || networkedEliminated.Value() || !IsMatchPlayActive()) return false;
  if (!command.ParticipantId.IsValid() || command.ParticipantId != ParticipantId()) return false;
  engine::Vec2 movement;
  engine::Vec3 aim;
  // ReceiveMove applies the same sanitizer on the host. Predicting, storing and sending the
  // cleaned values keeps the owner from walking on an input the host would read differently.
  if (!NetworkMovementCommandValidator::TrySanitize(command.Movement, command.AimDirection, movement, aim)) {
    return false;
  }
  const engine::Time& time = GetScene().GetWorld().GetTime();
  const float step = NetworkPredictionTiming::ConsumeFrameDelta(static_cast<std::int32_t>(time.FrameCount()),
                                                                move_.lastPredictionFrame, time.UnscaledDeltaTime(),
                                                                Config::MaximumPredictionDeltaSeconds);
  // Kept beyond this call: a snapshot that arrives before the next send replays the unsent time
  // with this input, and the steering test reads it as well.
  move_.currentPredictedMovement = movement;
  move_.currentPredictedAim = aim;
  move_.currentPredictedAiming = command.IsAiming;
  if (!move_.predictionBlockedByAuthority) IntegratePredictedState(movement, aim, command.IsAiming, step);
  // The time counts even while blocked: the host walks these inputs once its lock is over, and
  // replaying them over no time would leave the owner a round trip of walking behind.
  move_.unsentPredictionDelta += step;
  const double now = UnscaledNow();
  // Letting go of the stick is sent at once. With (1, 0) last sent and (0, 0) now, 1 is above the
  // limit and 0 is not, so the interval is skipped; waiting would let the host walk on with the
  // old input.
  const bool stopping = SquaredLength(move_.lastSentMovement) > MovingSqrEpsilon && SquaredLength(movement) <= MovingSqrEpsilon;
  // True although nothing was sent: the command has been predicted, and its time stays in
  // unsentPredictionDelta for the next send.
  if (!stopping && now < move_.nextMoveSendTime) return true;
  move_.lastSentMovement = movement;
  move_.lastSentAim = aim;
  move_.nextMoveSendTime = now + Config::MovementSendIntervalSeconds;
  move_.latestSentInputSequence = command.SequenceNumber;
  // The entry covers the whole time since the last send. Three held-back frames of 0.016 s and the
  // current one make a single input of 0.064 s, so a replay walks as long as the prediction did.
  move_.predictedInputs.Add(PredictedMoveInput(command.SequenceNumber, movement, aim, command.IsAiming,
                                               move_.unsentPredictionDelta));
  move_.unsentPredictionDelta = 0.0f;
  move_.movementMetrics.ObserveInputBuffer(move_.predictedInputs.Count());
  move_.unadjustedMetrics.ObserveInputBuffer(move_.predictedInputs.Count());
  // The epoch tells the host which teleport the owner had seen when it made this move; ReceiveMove
  // drops a move from any other epoch.
  SubmitMoveServerRpc.Invoke(movement, aim, command.IsAiming, command.SequenceNumber, move_.lastReceivedMovementEpoch);
  return true;
}

void NetworkParticipant::IntegratePredictedState(const engine::Vec2& moveInput, const engine::Vec3& aimDirection,
                                                 bool isAiming, float deltaTime) {
  // The first command starts the prediction from the entity's own pose when neither a reset nor a
  // snapshot has done so.
  if (!move_.predictionInitialized) ResetPredictionState(GetTransform().Position(), GetTransform().Rotation(), false);
  const PlayerMovement* walker = movement_.Get();
  // Replay in ReceiveAuthoritativeMovement uses the same integration. The two have to stay alike,
  // or every snapshot would find an error even when host and owner agree. Without a PlayerMovement
  // the speed is 0 and the wizard stands still.
  move_.predictedPosition =
      IntegrateArenaPosition(move_.predictedPosition, moveInput, walker ? walker->MovementSpeed() : 0.0f, deltaTime);
  move_.predictedRotation = PlayerMovementSimulation::IntegrateFacing(
      move_.predictedRotation, moveInput, aimDirection, isAiming, walker ? walker->MovementRotationSpeed() : 0.0f,
      walker ? walker->AimRotationSpeed() : 0.0f, deltaTime);
}

engine::Vec3 NetworkParticipant::IntegrateArenaPosition(const engine::Vec3& origin, const engine::Vec2& input,
                                                        float speed, float delta) const {
  const engine::Vec3 moved = PlayerMovementSimulation::IntegratePosition(origin, input, speed, delta);
  const OrvelleCollapseController* arena = arena_.Get();
  // A missing or static arena leaves the motion unconstrained. A dynamic one gets the start as
  // well as the end, since it judges the move and not just where it finishes.
  if (!arena || !arena->IsDynamic()) return moved;
  return arena->Geometry().ConstrainPredictedMotion(origin, moved);
}

// ---- Reset, interruption, smoothing ----

void NetworkParticipant::ResetPredictionState(const engine::Vec3& position, const engine::Quat& rotation,
                                              bool resetSequences) {
  // Casts waiting for an answer were anticipated from the pose that is being thrown away, so they
  // are dropped with it.
  ResetCastAnticipation();
  move_.predictedInputs.Clear();
  // Resetting also counts as starting: later commands continue from the pose given here. The block
  // is lifted too, so a caller that wants it has to set it afterwards.
  move_.predictionInitialized = true;
  move_.predictionBlockedByAuthority = false;
  move_.predictedPosition = position;
  move_.predictedRotation = rotation;
  move_.renderedPosition = position;
  move_.renderedRotation = rotation;
  move_.unsentPredictionDelta = 0.0f;
  move_.lastPredictionFrame = NetworkPredictionTiming::NoFrame;
  move_.visualCorrectionOffset = engine::Vec3(0.0f);
  move_.currentPredictedMovement = engine::Vec2(0.0f);
  // The aim is taken from the new facing, so the old aim direction cannot turn the wizard away
  // from the pose it was just given.
  move_.currentPredictedAim = rotation * engine::Forward;
  move_.currentPredictedAiming = false;
  // A time of 0 lets the next command go out without waiting for the interval.
  move_.nextMoveSendTime = 0.0;
  move_.lastSentAim = move_.currentPredictedAim;
  move_.lastSentMovement = engine::Vec2(0.0f);
  move_.lastPositionError = 0.0f;
  move_.lastCorrection = NetworkMovementCorrection::None;
  // ReceiveResetPrediction is the caller that asks for this. Elsewhere the numbers have to run on,
  // because the host accepts just newer sequences and would drop moves that started again from the
  // beginning.
  if (resetSequences) {
    move_.latestSentInputSequence = 0;
    move_.lastAcknowledgedInputSequence = 0;
    if (ParticipantCommandSource* source = commandSource_.Get()) source->ResetNetworkCommandSequences();
    if (SpellCaster* caster = spellCaster_.Get()) caster->ResetCooldowns();
    if (MobileInputController* touch = mobileInput_.Get()) touch->CancelInput();
  }
  // An owning client draws its wizard at the predicted pose, so the root has to jump along with
  // the reset. Other devices leave the root alone.
  if (IsOwningClient()) {
    if (engine::Entity* root = visualRoot_.Get()) {
      root->GetTransform().SetLocalPosition(engine::Vec3(0.0f));
      root->GetTransform().SetLocalRotation(engine::IdentityRotation());
      root->GetTransform().SetPositionAndRotation(position, rotation);
    }
  }
}

void NetworkParticipant::InterruptLocalPrediction() {
  if (!IsOwningClient()) return;
  if (ParticipantCommandSource* source = commandSource_.Get()) {
    // Submitted before the reset, while currentPredictedAim still holds the player's aim; the
    // reset replaces it with the facing.
    source->SubmitMove(engine::Vec2(0.0f), move_.currentPredictedAim, false);
  }
  if (MobileInputController* touch = mobileInput_.Get()) touch->CancelInput();
  ResetPredictionState(GetTransform().Position(), GetTransform().Rotation(), false);
  // Has to follow the reset, which clears this flag.
  move_.predictionBlockedByAuthority = true;
}

void NetworkParticipant::ResumeLocalPrediction() {
  // An eliminated wizard stays blocked. A snapshot can lift the block as well, because it
  // overwrites the flag with the host's own lock state.
  if (IsOwningClient() && !networkedEliminated.Value()) move_.predictionBlockedByAuthority = false;
}

void NetworkParticipant::OnAppPause(bool paused) {
  if (paused) {
    InterruptLocalPrediction();
  } else {
    ResumeLocalPrediction();
  }
}

void NetworkParticipant::OnAppFocus(bool focused) {
  if (focused) {
    ResumeLocalPrediction();
  } else {
    InterruptLocalPrediction();
  }
}

void NetworkParticipant::ApplyOwnerVisualSmoothing() {
  if (!IsOwningClient() || !move_.predictionInitialized || !visualRoot_) return;
  const bool hard = move_.lastCorrection == NetworkMovementCorrection::Hard;
  const float rate = hard ? Config::HardVisualCorrectionSpeed : Config::SmoothVisualCorrectionSpeed;
  // Exponential decay makes the blend independent of the frame rate. At a rate of 10, one frame of
  // 0.1 s leaves exp(-1), about 37 % of the offset; two frames of 0.05 s leave 61 % of 61 %, again
  // about 37 %.
  const float a = std::exp(-rate * GetScene().GetWorld().GetTime().UnscaledDeltaTime());
  if (move_.lastCorrection != NetworkMovementCorrection::None) {
    const float t = std::clamp(1.0f - a, 0.0f, 1.0f);
    move_.visualCorrectionOffset *= 1.0f - t;
    // While aiming, the facing is not blended, so the drawn wizard does not lag behind the
    // player's aim.
    move_.renderedRotation = move_.currentPredictedAiming
                                 ? move_.predictedRotation
                                 : engine::SlerpUnclamped(move_.renderedRotation, move_.predictedRotation, t);
  } else {
    move_.visualCorrectionOffset = engine::Vec3(0.0f);
    move_.renderedRotation = move_.predictedRotation;
  }
  // The prediction already stands at the corrected place. The offset holds the drawn wizard back
  // near where it was and shrinks to nothing, which turns a jump into a slide.
  move_.renderedPosition = move_.predictedPosition + move_.visualCorrectionOffset;
  ApplyOwnerPresentationPose();
  const engine::Vec3& offset = move_.visualCorrectionOffset;
  // Below the completion distance the rest is dropped and the correction ends. From the next frame
  // the predicted pose is drawn as it is, rotation included.
  if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z <= VisualCompleteSqr) {
    move_.visualCorrectionOffset = engine::Vec3(0.0f);
    move_.lastCorrection = NetworkMovementCorrection::None;
  }
}

void NetworkParticipant::ApplyOwnerPresentationPose() {
  if (engine::Entity* root = visualRoot_.Get()) {
    root->GetTransform().SetPositionAndRotation(move_.renderedPosition, move_.renderedRotation);
  }
}

// ---- Host intake ----

void NetworkParticipant::ResetServerMovementIntake() {
  // Pairs with the owner's reset of its sequence numbers: after both, the owner can count from the
  // start again without its moves being taken for old ones.
  move_.serverMoveSequence.Reset();
  move_.serverSnapshotAcknowledgedSequence = 0;
  move_.serverRemoteInputActive = false;
  move_.serverLastMoveReceiveTime = 0.0;
}

void NetworkParticipant::ReceiveMove(ClientId sender, const engine::Vec2& movement, const engine::Vec3& aim,
                                     bool aiming, std::uint32_t sequence, std::uint32_t epoch) {
  if (!IsServer()) return DropCall();
  game::ParticipantId bound;
  // A move from before a teleport was meant for the old place. With the host at epoch 4, a move
  // stamped 3 is dropped and does not walk the body away from its new position.
  if (!TryAuthorizeSender(sender, bound) || epoch != serverMovementEpoch_) return DropCall();
  engine::Vec2 cleanMovement;
  engine::Vec3 cleanAim;
  if (!NetworkMovementCommandValidator::TrySanitize(movement, aim, cleanMovement, cleanAim) || sequence == 0) {
    return DropCall();
  }
  // Comes last of the checks, so a call refused above leaves its sequence number unused.
  if (!move_.serverMoveSequence.TryAccept(sequence)) return DropCall();
  // On the host this field holds the last aim received, not sent. StopSilentOwner needs it to stop
  // the wizard without turning it.
  move_.lastSentAim = cleanAim;
  move_.serverLastMoveReceiveTime = UnscaledNow();
  // Aiming on the spot counts as active too, so an owner who goes silent while aiming is also
  // brought to a stop.
  move_.serverRemoteInputActive = SquaredLength(cleanMovement) > MovingSqrEpsilon || aiming;
  if (LocalGameplayAuthority* authority = serverAuthority_.Get()) {
    MoveCommand command;
    command.ParticipantId = bound;
    command.Movement = cleanMovement;
    command.AimDirection = cleanAim;
    command.IsAiming = aiming;
    command.SequenceNumber = sequence;
    authority->SubmitMove(command);
  }
}

// Movement is left unset, so the stop relies on a default MoveCommand holding no movement. It
// reuses the latest accepted number and so takes none from the owner, whose next move still counts
// as newer.
void NetworkParticipant::SubmitServerStop(const engine::Vec3& aim) {
  LocalGameplayAuthority* authority = serverAuthority_.Get();
  if (!authority) return;
  MoveCommand stop;
  stop.ParticipantId = ParticipantId();
  stop.AimDirection = aim;
  stop.IsAiming = false;
  stop.SequenceNumber = move_.serverMoveSequence.LatestAcceptedSequence();
  authority->SubmitMove(stop);
}

void NetworkParticipant::ServerMovementStep() {
  // A participant the host owns has no remote owner to time out or to correct.
  if (!IsOwner()) {
    StopSilentOwner();
    SendAuthoritativeOwnerSnapshot();
  }
  // Published one step late: what was accepted before this step has moved the body by the next.
  move_.serverSnapshotAcknowledgedSequence = move_.serverMoveSequence.LatestAcceptedSequence();
}

void NetworkParticipant::StopSilentOwner() {
  if (!move_.serverRemoteInputActive) return;
  // Clearing the flag below makes the stop go out once per silence. The next accepted move with
  // input sets it again.
  if (UnscaledNow() - move_.serverLastMoveReceiveTime < Config::MovementInputTimeoutSeconds) return;
  move_.serverRemoteInputActive = false;
  SubmitServerStop(move_.lastSentAim);
}

void NetworkParticipant::SendAuthoritativeOwnerSnapshot() {
  netcode::NetworkManager* manager = Manager();
  const double now = UnscaledNow();
  if (!manager || now < move_.nextServerSnapshotTime) return;
  // Counted from now and not from the missed deadline, so a long step is not followed by a burst
  // of snapshots.
  move_.nextServerSnapshotTime = now + Config::AuthoritativeSnapshotIntervalSeconds;
  engine::Vec3 position = GetTransform().Position();
  engine::Quat rotation = GetTransform().Rotation();
  engine::Vec3 velocity(0.0f);
  // The physics body is preferred to the transform, which may trail it. Without a body the
  // velocity is 0, and the owner will not take the wizard for thrown.
  if (const auto* body = Owner().Find<engine::Rigidbody>()) {
    position = body->Position();
    rotation = body->Rotation();
    velocity = body->LinearVelocity();
  }
  const PlayerMovement* walker = movement_.Get();
  // The owner uses this to hold its prediction at the host's pose for as long as the host suspends
  // control.
  const bool locked = walker && walker->IsMovementControlSuspended();
  ReceiveAuthoritativeMovementRpc.Invoke(position, rotation, velocity, ParticipantId().Value,
                                         move_.serverSnapshotAcknowledgedSequence, serverMovementEpoch_, locked,
                                         manager->ServerTick());
}

void NetworkParticipant::PublishAuthoritativeTeleport(const engine::Vec3& destination) {
  if (!IsServer()) return;
  // Raised before anything is sent, so the re-base call and the snapshots after it carry the new
  // epoch, while moves still under way with the old one are refused.
  ++serverMovementEpoch_;
  const engine::Quat rotation = GetTransform().Rotation();
  // Sent as a teleport, so that the other devices place the wizard at the destination and do not
  // slide it across the arena.
  if (netcode::NetworkTransform* sync = networkTransform_.Get()) sync->Teleport(destination, rotation, engine::Vec3(1.0f));
  if (!IsOwner()) NotifyBlinkRebaseOwnerRpc.Invoke(destination, rotation, serverMovementEpoch_);
}

// ---- Owner: host calls ----

void NetworkParticipant::ReceiveResetPrediction(const engine::Vec3& position, const engine::Quat& rotation,
                                                std::uint32_t epoch) {
  if (IsServer() || !IsOwner()) return;
  // A round reset always wins, whatever epoch the owner held.
  move_.lastReceivedMovementEpoch = epoch;
  // The epoch is stored first and survives this reset, so the next move goes out stamped with the
  // epoch the host has just given.
  ResetPredictionState(position, rotation, true);
  RefreshOwnerInputGate();
}

void NetworkParticipant::ReceiveBlinkRebase(const engine::Vec3& position, const engine::Quat& rotation,
                                            std::uint32_t epoch) {
  if (IsServer() || !IsOwner()) return;
  // The first snapshot of the new epoch can overtake this call. It has then stored the epoch and
  // re-based the owner already, and this older news is ignored.
  if (!NetworkMovementSequence::IsNewer(epoch, move_.lastReceivedMovementEpoch)) return;
  move_.lastReceivedMovementEpoch = epoch;
  NetworkBlinkPrediction::ApplyAuthoritativeDestination(&move_.predictedInputs, position, rotation,
                                                        move_.predictedPosition, move_.predictedRotation);
  // Drawn and predicted pose are set to the same point with no offset left, so a blink shows as a
  // jump and not as a slide.
  move_.renderedPosition = position;
  move_.renderedRotation = rotation;
  move_.unsentPredictionDelta = 0.0f;
  move_.predictionInitialized = true;
  move_.predictionBlockedByAuthority = false;
  move_.visualCorrectionOffset = engine::Vec3(0.0f);
  move_.lastPositionError = 0.0f;
  move_.lastCorrection = NetworkMovementCorrection::None;
  ApplyOwnerPresentationPose();
}

void NetworkParticipant::ReceiveAuthoritativeMovement(const engine::Vec3& position, const engine::Quat& rotation,
                                                      const engine::Vec3& velocity, std::int32_t participantId,
                                                      std::uint32_t acknowledged, std::uint32_t epoch, bool locked,
                                                      std::uint32_t tick) {
  if (IsServer() || !IsOwner()) return;
  const game::ParticipantId own = ParticipantId();
  // The snapshot is refused when both the local id and the replicated one are set and neither
  // matches. A negative replicated id counts as not set yet, and the snapshot passes.
  if (own.IsValid() && own.Value != participantId && networkedParticipantId.Value() >= 0 &&
      networkedParticipantId.Value() != participantId) {
    return;
  }
  NetworkMovementState& m = move_;
  // Snapshots can arrive twice or out of order. After tick 40, another 40 or a late 39 is ignored;
  // 0 means none has come yet.
  if (m.lastReceivedServerTick != 0 && !NetworkMovementSequence::IsNewer(tick, m.lastReceivedServerTick)) return;
  // An older epoch describes the body before a teleport and would pull the wizard back to where it
  // left.
  if (epoch != m.lastReceivedMovementEpoch && !NetworkMovementSequence::IsNewer(epoch, m.lastReceivedMovementEpoch)) {
    return;
  }
  m.lastReceivedServerTick = tick;
  // The acknowledgement moves forward or stays. With inputs 5, 6 and 7 waiting, an acknowledged 6
  // removes 5 and 6, whose effect is already in the host's pose, and leaves 7 to replay.
  if (acknowledged == m.lastAcknowledgedInputSequence ||
      NetworkMovementSequence::IsNewer(acknowledged, m.lastAcknowledgedInputSequence)) {
    m.lastAcknowledgedInputSequence = acknowledged;
    m.predictedInputs.RemoveAcknowledged(acknowledged);
  }
  const bool epochChanged = epoch != m.lastReceivedMovementEpoch;
  m.lastReceivedMovementEpoch = epoch;
  if (epochChanged) {
    // The host refuses moves stamped with the old epoch, so replaying them would predict steps
    // that it will not take.
    m.predictedInputs.Clear();
    m.unsentPredictionDelta = 0.0f;
  }
  // The first snapshot after a lock (or an interruption) finds a pose that was frozen, not
  // predicted: it is re-based whatever the stick does.
  const bool unblocked = m.predictionBlockedByAuthority && !locked;
  m.predictionBlockedByAuthority = locked;

  // Replay what the host has not seen yet on top of its pose.
  const PlayerMovement* walker = movement_.Get();
  const float speed = walker ? walker->MovementSpeed() : 0.0f;
  const float turnSpeed = walker ? walker->MovementRotationSpeed() : 0.0f;
  const float aimSpeed = walker ? walker->AimRotationSpeed() : 0.0f;
  engine::Vec3 replayed = position;
  engine::Quat replayedRotation = rotation;
  // Locked or eliminated, nothing is replayed and the target is the host's pose as it came. The
  // waiting inputs stay in the buffer.
  if (!locked && !networkedEliminated.Value()) {
    // Say the host is at x = 10.0 and input 7, full stick for 0.05 s at speed 6, is waiting: the
    // replay reaches 10.3. Another 0.02 s unsent brings it to 10.42, and a prediction that also
    // stands at 10.42 shows no error.
    for (int i = 0; i < m.predictedInputs.Count(); ++i) {
      const PredictedMoveInput& input = m.predictedInputs.GetAt(i);
      replayed = IntegrateArenaPosition(replayed, input.Movement, speed, input.SimulationDelta);
      replayedRotation = PlayerMovementSimulation::IntegrateFacing(replayedRotation, input.Movement,
                                                                   input.AimDirection, input.IsAiming, turnSpeed,
                                                                   aimSpeed, input.SimulationDelta);
    }
    // Frames held back since the last send are part of the predicted position but not of the
    // buffer. Left out, they would look like an error in each snapshot that lands between two
    // sends.
    if (m.unsentPredictionDelta > 0.0f) {
      replayed = IntegrateArenaPosition(replayed, m.currentPredictedMovement, speed, m.unsentPredictionDelta);
      replayedRotation = PlayerMovementSimulation::IntegrateFacing(
          replayedRotation, m.currentPredictedMovement, m.currentPredictedAim, m.currentPredictedAiming, turnSpeed,
          aimSpeed, m.unsentPredictionDelta);
    }
  }
  if (!m.predictionInitialized) {
    ResetPredictionState(replayed, replayedRotation, false);
    return;
  }
  // Measured in the plane, so a difference in height does not by itself cause a correction.
  const float error = NetworkMovementReconciliation::PlanarDistance(m.predictedPosition, replayed);
  m.lastPositionError = error;
  // Height is taken from the host at once, even when the planar error turns out too small to
  // correct.
  m.predictedPosition.y = replayed.y;
  if (networkedEliminated.Value()) return FollowWhileEliminated(error, replayed, replayedRotation);

  const float walking = walker ? walker->MovementSpeed() : FallbackWalkingSpeed;
  const float planarSpeedSqr = velocity.x * velocity.x + velocity.z * velocity.z;
  // At a walking speed of 6 the limit is 2.25 × 36 = 81. A planar velocity of 10 gives 100 and
  // forces a hard correction; 8 gives 64 and leaves the choice to the error.
  const bool forced = epochChanged || locked || planarSpeedSqr > ForcedHardSpeedFactorSquared * walking * walking;
  NetworkMovementCorrection classified =
      forced ? NetworkMovementCorrection::Hard
             : NetworkMovementReconciliation::Classify(error, Config::PositionErrorIgnoreThreshold,
                                                       Config::PositionErrorHardThreshold);
  const bool steering = SquaredLength(m.currentPredictedMovement) > MovingSqrEpsilon;
  // A forced correction is never softened: the host moved the wizard, not the stick.
  NetworkMovementCorrection correction = NetworkMovementReconciliation::AdjustWhileSteering(classified, steering, forced);
  // A small error left over from a freeze would otherwise be ignored and stay. It is raised to
  // Smooth at least; the max relies on the enum being ordered from None through Smooth to Hard,
  // and keeps a Hard that steering had softened.
  if (unblocked && correction == NetworkMovementCorrection::None && error > 0.0f) {
    classified = std::max(classified, NetworkMovementCorrection::Smooth);
    correction = classified;
  }
  // None is stored too: ApplyOwnerVisualSmoothing then draws the predicted pose without an offset.
  m.lastCorrection = correction;
  // The first match wins, so a snapshot that is both locked and fast counts as Locked. Airborne
  // and Drift are left for corrections that were not forced.
  const NetworkCorrectionCause cause = epochChanged                  ? NetworkCorrectionCause::Epoch
                                       : locked || unblocked          ? NetworkCorrectionCause::Locked
                                       : forced                       ? NetworkCorrectionCause::Thrown
                                       : std::fabs(velocity.y) > AirborneVerticalSpeed
                                           ? NetworkCorrectionCause::Airborne
                                           : NetworkCorrectionCause::Drift;
  // One set records what was applied, the other what was classified before steering softened it.
  // Comparing them shows how much the softening holds back.
  m.movementMetrics.Record(error, correction, m.predictedInputs.Count(), cause);
  m.unadjustedMetrics.Record(error, classified, m.predictedInputs.Count(), cause);
  if (correction == NetworkMovementCorrection::None) return;
  m.predictedPosition = replayed;
  m.predictedRotation = replayedRotation;
  // Chosen so that the drawn wizard does not move at this moment: drawn at 10.5 with a new
  // prediction of 10.2, the offset is 0.3, and the smoothing then eases it to 0.
  m.visualCorrectionOffset = m.renderedPosition - m.predictedPosition;
}

void NetworkParticipant::FollowWhileEliminated(float error, const engine::Vec3& position,
                                               const engine::Quat& rotation) {
  // Nothing is predicted while eliminated: the drawn wizard follows the host's body (thrown off
  // the arena, falling) and the figures keep it apart from the corrections of play.
  NetworkMovementState& m = move_;
  m.movementMetrics.RecordFollowing(error, NetworkCorrectionCause::Eliminated);
  m.unadjustedMetrics.RecordFollowing(error, NetworkCorrectionCause::Eliminated);
  // The caller has already copied the height, so a wizard falling straight down still follows the
  // host even though its planar error is 0.
  if (error <= 0.0f) return;
  m.predictedPosition = position;
  m.predictedRotation = rotation;
  m.visualCorrectionOffset = m.renderedPosition - m.predictedPosition;
  // With None the smoothing would throw the new offset away and the wizard would jump. A Hard
  // correction still running keeps its faster rate.
  if (m.lastCorrection == NetworkMovementCorrection::None) m.lastCorrection = NetworkMovementCorrection::Smooth;
}

void NetworkParticipant::LogOwnerCorrections() {
  // Only an owning client reconciles, so samples mark it (the peer may be stopped by now).
  if (correctionsLogged_) return;
  const NetworkMovementMetrics& m = move_.movementMetrics;
  if (m.ReconciliationSamples() == 0) return;
  // Set once there is something to report, so a later call, such as the one from OnDestroyed, does
  // not print the figures again.
  correctionsLogged_ = true;
  char line[192];
  std::snprintf(line, sizeof line,
                "[NetworkMatch] Corrections: %d smooth, %d hard over %d snapshots (mean error %.3f, max %.3f)",
                m.SmoothCorrectionCount(), m.HardCorrectionCount(), m.ReconciliationSamples(),
                m.AverageReconciliationError(), static_cast<double>(m.MaximumReconciliationError()));
  engine::Log::Info(line, this);
  std::string causes = "[NetworkMatch] Corrections by cause (smooth/hard/snapshots, mean error):";
  for (int i = 0; i < NetworkCorrectionCauseCount; ++i) {
    const auto cause = static_cast<NetworkCorrectionCause>(i);
    const NetworkMovementMetrics::CauseFigures& f = m.ByCause(cause);
    // Causes that did not occur are left out, and the averages printed below have at least one
    // sample behind them.
    if (f.samples == 0) continue;
    std::snprintf(line, sizeof line, " %s %d/%d/%d %.3f;", NetworkCorrectionCauseName(cause).data(), f.smooth,
                  f.hard, f.samples, f.AverageError());
    causes += line;
  }
  engine::Log::Info(causes, this);
}

void NetworkParticipant::OnDestroyed() { LogOwnerCorrections(); }

}  // namespace game
