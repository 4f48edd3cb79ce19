// The movement loop over the in-memory network: a host with its own player and three clients,
// each client steering its wizard through its command source every frame as a player's input
// does. The host simulates with a real gameplay authority; the owners predict and reconcile.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/input/InputModeController.h"
#include "game/netmatch/NetworkMovementReconciliation.h"
#include "netcode/NetworkObject.h"
#include "netcode/WireCodec.h"
#include "netcode/WireReader.h"
#include "netcode/WireWriter.h"
#include "tests/netmatch/NetworkParticipantMatch.h"

namespace game::test {
namespace {

using Correction = NetworkMovementCorrection;

class OpenGate : public engine::Component, public IMatchCommandGate {
 public:
  bool CanAcceptGameplayCommands() const override { return true; }
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult&) override {}
};

// Holds the stick like a player: submits the current move every frame.
class StickDriver : public engine::Component {
 public:
  engine::Vec2 stick{0.0f};
  engine::Vec3 aim{0.0f, 0.0f, 1.0f};
  bool aiming = false;
  bool on = true;
  void OnFrame() override {
    if (auto* source = on ? Owner().Find<ParticipantCommandSource>() : nullptr) source->SubmitMove(stick, aim, aiming);
  }
};

template <class... Args>
std::vector<std::uint8_t> Encode(const Args&... args) {
  netcode::WireWriter w;
  (netcode::WireCodec<Args>::Write(w, args), ...);
  return w.Data();
}

float Planar(const engine::Vec3& a, const engine::Vec3& b) { return NetworkMovementReconciliation::PlanarDistance(a, b); }

struct MovementMatch {
  ParticipantMatch match;
  LocalGameplayAuthority* authority = nullptr;
  NetworkParticipant* host[4] = {};  // the host's copies; 0 is the host's own player

  explicit MovementMatch(const netcode::LinkConditions& link = {}) : match(3, link) {
    {
      auto scope = match.net.Host().Enter();
      engine::Entity& go = match.net.Host().M().GetScene().CreateEntity("Authority");
      authority = &go.Add<LocalGameplayAuthority>();
      auto& gate = go.Add<OpenGate>();
      authority->ConfigureMatchGate(engine::MakeRef<IMatchCommandGate>(&gate));
    }
    for (int i = 0; i < 4; ++i) host[i] = SpawnHuman(i);
    match.SetPhase(RoundState::Playing);
    match.Settle();
    for (int c = 0; c < 3; ++c) {
      auto scope = Client(c).Enter();
      NetworkParticipant& owner = Owned(c);
      // The test steers instead of the keyboard.
      if (auto* mode = owner.Owner().Find<InputModeController>()) mode->SetInputEnabled(false);
      owner.Owner().Add<StickDriver>();
    }
  }
  // As the director does, with the authority: client i plays id i (the host's own client is 0).
  // They stand 8 apart on x so that no walk below bumps into another wizard.
  NetworkParticipant* SpawnHuman(int i) {
    auto scope = match.net.Host().Enter();
    const ParticipantId id(i);
    const auto client = static_cast<netcode::ClientId>(i);
    if (!match.registry->TryBind(client, id)) return nullptr;
    engine::Entity* object =
        match.net.Host().M().Instantiate(ParticipantMatch::ParticipantTemplate, engine::Vec3(8.0f * i - 12.0f, 1.0f, 0.0f));
    auto* participant = object->Find<NetworkParticipant>();
    participant->ConfigureServer(id, engine::Ref<LocalGameplayAuthority>(authority), match.registry,
                                 engine::Ref<NetworkRoundController>(match.roundController), false);
    object->Find<netcode::NetworkObject>()->SpawnAsPlayerObject(client);
    participant->ServerPublishParticipantId();
    participant->ServerSetActiveInRound(true);
    authority->TryRegisterSessionParticipant(id, object->Find<PlayerElimination>(), true);
    return participant;
  }
  nettest::Peer& Host() { return match.net.Host(); }
  nettest::Peer& Client(int c) { return match.net.Client(static_cast<std::size_t>(c)); }
  // Client c's own participant (id c + 1).
  NetworkParticipant& Owned(int c) { return *ParticipantMatch::On(Client(c), *host[c + 1]); }
  StickDriver& Stick(int c) { return *Owned(c).Owner().Find<StickDriver>(); }
  void Run(double seconds) { match.net.RunFor(seconds); }
  void Step() { match.net.Step(); }
  engine::Vec3 HostPosition(int id) {
    auto scope = Host().Enter();
    return host[id]->GetTransform().Position();
  }
  // Sends client c a snapshot from the host as the host's step would, with chosen values.
  void SendSnapshot(int c, const engine::Vec3& position, const engine::Vec3& velocity, std::uint32_t ack,
                    std::uint32_t epoch, bool locked, std::uint32_t tick) {
    auto scope = Host().Enter();
    host[c + 1]->ReceiveAuthoritativeMovementRpc.Invoke(position, host[c + 1]->GetTransform().Rotation(), velocity,
                                                        c + 1, ack, epoch, locked, tick);
  }
  // Steps until client c has taken the snapshot of `tick`.
  bool UntilTick(int c, std::uint32_t tick) {
    return match.net.RunUntil(
        [&] {
          auto scope = Client(c).Enter();
          return Owned(c).LastReceivedServerTick() == tick;
        },
        1.0);
  }
  // Runs the host's move receiver as if `sender` had sent it.
  bool DeliverMove(int id, netcode::ClientId sender, engine::Vec2 move, engine::Vec3 aim, bool aiming,
                   std::uint32_t sequence, std::uint32_t epoch) {
    auto scope = Host().Enter();
    const auto bytes = Encode(move, aim, aiming, sequence, epoch);
    netcode::WireReader reader(bytes);
    return host[id]->FindCall(NetworkParticipant::SubmitMoveId)->Dispatch(reader, sender);
  }
};

TEST(NetworkMovementMatch, TheOwnerMovesAtOnceSendsAtMost30PerSecondAndStopsAtOnce) {
  MovementMatch m;
  auto& driver = m.Stick(0);
  driver.stick = {1.0f, 0.0f};
  int sends = 0;
  std::uint32_t last = 0;
  engine::Vec3 start;
  {
    auto scope = m.Client(0).Enter();
    start = m.Owned(0).LocalPresentationPosition();
  }
  for (int frame = 0; frame < 60; ++frame) {
    m.Step();
    auto scope = m.Client(0).Enter();
    NetworkParticipant& owner = m.Owned(0);
    if (frame == 0) {
      // The drawn wizard leads at once by one frame of walking.
      EXPECT_NEAR(owner.LocalPresentationPosition().x - start.x, 6.0f / 60.0f, 0.02f);
    }
    if (owner.LatestSentInputSequence() != last) ++sends;
    last = owner.LatestSentInputSequence();
  }
  // At 60 frames a second the 1/30 s spacing falls a hair after the second frame: every third.
  EXPECT_GE(sends, 19);
  EXPECT_LE(sends, 31);
  // Releasing the stick sends the stop in that very frame.
  driver.stick = {0.0f, 0.0f};
  m.Step();
  {
    auto scope = m.Client(0).Enter();
    EXPECT_NE(m.Owned(0).LatestSentInputSequence(), last);
    last = m.Owned(0).LatestSentInputSequence();
  }
  // Moving again from rest waits for the send time.
  driver.stick = {0.0f, 1.0f};
  m.Step();
  {
    auto scope = m.Client(0).Enter();
    EXPECT_EQ(m.Owned(0).LatestSentInputSequence(), last);
  }
  driver.stick = {0.0f, 0.0f};
  m.Run(1.0);
  // The host walked the same way; what the owner shows settles on it.
  auto scope = m.Client(0).Enter();
  const NetworkParticipant& owner = m.Owned(0);
  EXPECT_NEAR(m.HostPosition(1).x - start.x, 6.0f, 0.5f);
  // Within the error that is never corrected.
  EXPECT_LT(Planar(owner.LocalPresentationPosition(), m.HostPosition(1)), 0.25f);
  // Standing still still sends; the newest one or two wait for the next snapshot.
  EXPECT_LE(owner.UnacknowledgedInputCount(), 3);
  EXPECT_EQ(owner.MovementMetrics().HardCorrectionCount(), 0);
  EXPECT_GT(owner.MovementMetrics().ReconciliationSamples(), 20);
}

TEST(NetworkMovementMatch, WalkingStraightUnderLagNeedsNoHardCorrectionEvenBeforeSteering) {
  MovementMatch m(netcode::LinkConditions{.delaySeconds = 0.05, .jitterSeconds = 0.0});
  m.Stick(0).stick = {0.0f, 1.0f};
  m.Stick(1).stick = {-1.0f, 0.0f};
  m.Run(2.0);
  m.Stick(0).stick = {0.0f, 0.0f};
  m.Stick(1).stick = {0.0f, 0.0f};
  m.Run(1.0);
  for (int c : {0, 1}) {
    auto scope = m.Client(c).Enter();
    const NetworkParticipant& owner = m.Owned(c);
    EXPECT_EQ(owner.UnadjustedMovementMetrics().HardCorrectionCount(), 0) << c;
    EXPECT_LT(owner.UnadjustedMovementMetrics().MaximumReconciliationError(), 0.75f) << c;
    EXPECT_LT(Planar(owner.LocalPresentationPosition(), m.HostPosition(c + 1)), 0.25f) << c;
  }
}

TEST(NetworkMovementMatch, InputsOfAnOldEpochOrFromAnotherSenderAreDroppedAndAResetStartsAnew) {
  MovementMatch m;
  m.Stick(0).on = false;  // only the moves below reach the host
  m.Run(0.1);
  const std::uint32_t epoch = [&] {
    auto scope = m.Host().Enter();
    return m.host[1]->ServerMovementEpoch();
  }();
  const auto dropped = [&] {
    auto scope = m.Host().Enter();
    return m.host[1]->DroppedCalls();
  };
  const std::uint64_t before = dropped();
  // Client 2 claiming client 1's wizard, and the host's own client, are refused.
  m.DeliverMove(1, 2, {1, 0}, {0, 0, 1}, false, 500, epoch);
  m.DeliverMove(1, 0, {1, 0}, {0, 0, 1}, false, 501, epoch);
  EXPECT_EQ(dropped(), before + 2);
  // The right sender: sequence 0, a stale epoch and a non-finite aim are refused too.
  m.DeliverMove(1, 1, {1, 0}, {0, 0, 1}, false, 0, epoch);
  m.DeliverMove(1, 1, {1, 0}, {0, 0, 1}, false, 502, epoch + 1);
  m.DeliverMove(1, 1, {1, 0}, {NAN, 0, 1}, false, 503, epoch);
  EXPECT_EQ(dropped(), before + 5);
  m.DeliverMove(1, 1, {1, 0}, {0, 0, 1}, false, 504, epoch);
  m.DeliverMove(1, 1, {1, 0}, {0, 0, 1}, false, 504, epoch);  // not newer
  EXPECT_EQ(dropped(), before + 6);
  {
    auto scope = m.Host().Enter();
    EXPECT_EQ(m.host[1]->MovementState().serverMoveSequence.LatestAcceptedSequence(), 504u);
    EXPECT_TRUE(m.host[1]->MovementState().serverRemoteInputActive);
  }
  // A round reset: the host bumps the epoch, the owner adopts it unconditionally and restarts
  // its numbering; a lower sequence of the new epoch is accepted, one of the old dropped.
  const engine::Vec3 spawn(-3.0f, 1.0f, 4.0f);
  {
    auto scope = m.Host().Enter();
    m.host[1]->ServerResetRoundState(spawn, engine::IdentityRotation());
  }
  m.Run(0.1);
  {
    auto scope = m.Client(0).Enter();
    const NetworkParticipant& owner = m.Owned(0);
    EXPECT_EQ(owner.LastReceivedMovementEpoch(), epoch + 1);
    EXPECT_LT(Planar(owner.LocalPresentationPosition(), spawn), 0.01f);
  }
  m.DeliverMove(1, 1, {1, 0}, {0, 0, 1}, false, 505, epoch);
  EXPECT_EQ(dropped(), before + 7);
  {
    // The reset's cancelled touch gesture sent the owner's stop, numbered 1 again.
    auto scope = m.Host().Enter();
    EXPECT_EQ(m.host[1]->MovementState().serverMoveSequence.LatestAcceptedSequence(), 1u);
  }
  m.DeliverMove(1, 1, {0, 1}, {0, 0, 1}, false, 3, epoch + 1);
  EXPECT_EQ(dropped(), before + 7);
  // The owner's own moves after the reset flow again, numbered from 1 in the new epoch.
  m.Stick(0).stick = {1.0f, 0.0f};
  m.Stick(0).on = true;
  m.Run(0.5);
  auto scope = m.Host().Enter();
  EXPECT_GT(m.host[1]->MovementState().serverMoveSequence.LatestAcceptedSequence(), 5u);
  EXPECT_LT(m.host[1]->MovementState().serverMoveSequence.LatestAcceptedSequence(), 40u);
}

TEST(NetworkMovementMatch, StaleTicksAndOlderEpochsAreIgnoredAndSteeringSoftensOnlyUnforcedCorrections) {
  MovementMatch m;
  m.Run(0.3);
  std::uint32_t tick = 0, epoch = 0, ack = 0;
  engine::Vec3 predicted;
  auto read = [&] {
    auto scope = m.Client(0).Enter();
    const NetworkParticipant& owner = m.Owned(0);
    tick = owner.LastReceivedServerTick();
    epoch = owner.LastReceivedMovementEpoch();
    ack = owner.LatestSentInputSequence();
    predicted = owner.MovementState().predictedPosition;
  };
  auto metrics = [&]() -> NetworkMovementMetrics {
    auto scope = m.Client(0).Enter();
    return m.Owned(0).MovementMetrics();
  };
  read();
  ASSERT_GT(tick, 0u);
  const engine::Vec3 far = predicted + engine::Vec3(10.0f, 0.0f, 0.0f);
  // The same tick, an older tick: dropped however far they are.
  m.SendSnapshot(0, far, {}, ack, epoch, false, tick);
  m.SendSnapshot(0, far, {}, ack, epoch, false, tick - 1);
  m.Run(0.1);
  EXPECT_LT(metrics().MaximumReconciliationError(), 1.0f);
  // From here on the test's own ticks lead the host's.
  std::uint32_t mine = tick + 100000;
  struct Case {
    const char* what;
    engine::Vec3 offset;
    engine::Vec3 velocity;
    bool steering;
    Correction expected;
  };
  const Case cases[] = {
      {"0.5 off, standing", {0.0f, 0.0f, 0.5f}, {}, false, Correction::Smooth},
      {"0.5 off, steering", {0.0f, 0.0f, 0.5f}, {}, true, Correction::None},
      {"2 off, standing", {0.0f, 0.0f, 2.0f}, {}, false, Correction::Hard},
      {"2 off, steering", {0.0f, 0.0f, 2.0f}, {}, true, Correction::Smooth},
      {"tiny, thrown at 9.1", {0.0f, 0.0f, 0.01f}, {9.1f, 0.0f, 0.0f}, true, Correction::Hard},
      {"tiny, at 9", {0.0f, 0.0f, 0.01f}, {9.0f, 0.0f, 0.0f}, false, Correction::None},
  };
  for (const Case& c : cases) {
    m.Stick(0).stick = c.steering ? engine::Vec2(0.02f, 0.0f) : engine::Vec2(0.0f);  // held, barely moving
    m.Step();
    read();
    m.SendSnapshot(0, predicted + c.offset, c.velocity, ack, epoch, false, mine += 10);
    ASSERT_TRUE(m.UntilTick(0, mine)) << c.what;
    auto scope = m.Client(0).Enter();
    const NetworkParticipant& owner = m.Owned(0);
    EXPECT_EQ(owner.LastReceivedServerTick(), mine) << c.what;
    EXPECT_EQ(owner.LastCorrection(), c.expected) << c.what;
  }
  // An epoch older than the one held: dropped.
  read();
  m.SendSnapshot(0, far, {}, ack, epoch - 1, false, mine + 10);
  m.Run(0.1);
  auto scope = m.Client(0).Enter();
  EXPECT_EQ(m.Owned(0).LastReceivedServerTick(), mine);
  EXPECT_LT(m.Owned(0).MovementMetrics().MaximumReconciliationError(), 5.0f);
}

TEST(NetworkMovementMatch, KnockbackAndLockedSnapshotsForceHardCorrectionsAndBlockPrediction) {
  MovementMatch m;
  m.Stick(0).stick = {1.0f, 0.0f};
  m.Run(0.5);
  int hardBefore = 0;
  {
    auto scope = m.Client(0).Enter();
    hardBefore = m.Owned(0).MovementMetrics().HardCorrectionCount();
    EXPECT_EQ(hardBefore, 0);
  }
  // A knockback bumps the epoch: the next snapshot corrects hard although the stick is held
  // and the error is small, and the ring starts over.
  {
    auto scope = m.Host().Enter();
    m.host[1]->HandleAuthoritativeKnockbackApplied(ParticipantId(1));
  }
  m.Run(0.2);
  std::uint32_t tick = 0, epoch = 0;
  {
    auto scope = m.Client(0).Enter();
    const NetworkParticipant& owner = m.Owned(0);
    EXPECT_EQ(owner.MovementMetrics().HardCorrectionCount(), hardBefore + 1);
    EXPECT_EQ(owner.LastReceivedMovementEpoch(), 1u);
    tick = owner.LastReceivedServerTick();
    epoch = owner.LastReceivedMovementEpoch();
  }
  // A locked snapshot replays nothing and blocks prediction until an unlocked one arrives.
  m.SendSnapshot(0, m.HostPosition(1), {}, 0, epoch, true, tick + 100000);
  ASSERT_TRUE(m.UntilTick(0, tick + 100000));
  engine::Vec3 frozen;
  {
    auto scope = m.Client(0).Enter();
    const NetworkParticipant& owner = m.Owned(0);
    EXPECT_TRUE(owner.MovementState().predictionBlockedByAuthority);
    EXPECT_EQ(owner.LastCorrection(), Correction::Hard);
    frozen = owner.MovementState().predictedPosition;
  }
  m.Step();
  m.Step();
  {
    auto scope = m.Client(0).Enter();
    EXPECT_EQ(m.Owned(0).MovementState().predictedPosition, frozen);
  }
  m.SendSnapshot(0, frozen, {}, 0, epoch, false, tick + 100010);
  ASSERT_TRUE(m.UntilTick(0, tick + 100010));
  m.Step();
  auto scope = m.Client(0).Enter();
  EXPECT_FALSE(m.Owned(0).MovementState().predictionBlockedByAuthority);
  EXPECT_GT(m.Owned(0).MovementState().predictedPosition.x, frozen.x);
}

TEST(NetworkMovementMatch, TheSnapshotEndingALockRebasesThePredictionEvenWhileTheStickIsHeld) {
  MovementMatch m;
  m.Stick(0).stick = {1.0f, 0.0f};
  m.Run(0.5);
  std::uint32_t tick = 0, epoch = 0;
  {
    auto scope = m.Client(0).Enter();
    tick = m.Owned(0).LastReceivedServerTick() + 100000;
    epoch = m.Owned(0).LastReceivedMovementEpoch();
  }
  m.SendSnapshot(0, m.HostPosition(1), {}, 0, epoch, true, tick);
  ASSERT_TRUE(m.UntilTick(0, tick));
  engine::Vec3 frozen;
  {
    auto scope = m.Client(0).Enter();
    frozen = m.Owned(0).MovementState().predictedPosition;
  }
  m.Run(0.2);
  {
    // Held still while locked, but the inputs sent meanwhile carry their time: the host walks
    // them once its lock is over.
    auto scope = m.Client(0).Enter();
    const NetworkMovementState& state = m.Owned(0).MovementState();
    EXPECT_EQ(state.predictedPosition, frozen);
    const PredictedInputBuffer& ring = state.predictedInputs;
    ASSERT_GT(ring.Count(), 0);
    EXPECT_GT(ring.GetAt(ring.Count() - 1).SimulationDelta, 0.0f);
  }
  // The lock is over 0.6 further on: below what steering ever corrects, yet the frozen pose is
  // re-based on the host's and the inputs still unseen are replayed on top.
  m.SendSnapshot(0, frozen + engine::Vec3(0.6f, 0.0f, 0.0f), {}, 0, epoch, false, tick + 10);
  ASSERT_TRUE(m.UntilTick(0, tick + 10));
  auto scope = m.Client(0).Enter();
  const NetworkParticipant& owner = m.Owned(0);
  EXPECT_FALSE(owner.MovementState().predictionBlockedByAuthority);
  EXPECT_EQ(owner.LastCorrection(), Correction::Smooth);
  EXPECT_GT(owner.MovementState().predictedPosition.x, frozen.x + 0.6f + 0.5f);
}

TEST(NetworkMovementMatch, TheHostStopsAnOwnerWhoseInputsStopArriving) {
  MovementMatch m;
  m.Stick(0).stick = {1.0f, 0.0f};
  m.Stick(1).aiming = true;  // aiming without moving
  m.Run(0.5);
  {
    auto scope = m.Host().Enter();
    EXPECT_TRUE(m.host[1]->MovementState().serverRemoteInputActive);
    EXPECT_TRUE(m.host[2]->MovementState().serverRemoteInputActive);
  }
  m.Client(0).paused = true;
  m.Client(1).paused = true;
  m.Run(0.2);
  {
    auto scope = m.Host().Enter();
    EXPECT_TRUE(m.host[1]->MovementState().serverRemoteInputActive);
  }
  const engine::Vec3 at = m.HostPosition(1);
  m.Run(0.15);
  {
    auto scope = m.Host().Enter();
    EXPECT_FALSE(m.host[1]->MovementState().serverRemoteInputActive);
    EXPECT_FALSE(m.host[2]->MovementState().serverRemoteInputActive);
    EXPECT_FALSE(m.host[2]->Owner().Find<PlayerMovement>()->IsAiming());
  }
  m.Run(0.5);
  const engine::Vec3 later = m.HostPosition(1);
  m.Run(0.5);
  // It walked on for 0.25 s, then stood.
  EXPECT_LT(Planar(later, m.HostPosition(1)), 0.01f);
  EXPECT_LT(later.x - at.x, 6.0f * 0.2f);
}

TEST(NetworkMovementMatch, LosingFocusSendsOneStopAndFreezesThePredictionUntilFocusReturns) {
  MovementMatch m;
  m.Stick(0).stick = {1.0f, 0.0f};
  m.Run(0.5);
  std::uint32_t sentBefore = 0;
  {
    auto scope = m.Client(0).Enter();
    NetworkParticipant& owner = m.Owned(0);
    m.Stick(0).on = false;  // a backgrounded app delivers no input
    sentBefore = owner.LatestSentInputSequence();
    owner.OnAppFocus(false);
    EXPECT_NE(owner.LatestSentInputSequence(), sentBefore);
    EXPECT_TRUE(owner.MovementState().predictionBlockedByAuthority);
    EXPECT_EQ(owner.MovementState().currentPredictedMovement, engine::Vec2(0.0f));
  }
  m.Run(0.5);
  const engine::Vec3 stopped = m.HostPosition(1);
  m.Run(0.3);
  EXPECT_LT(Planar(stopped, m.HostPosition(1)), 0.01f);
  {
    auto scope = m.Client(0).Enter();
    NetworkParticipant& owner = m.Owned(0);
    EXPECT_LT(Planar(owner.LocalPresentationPosition(), stopped), 0.25f);
    owner.OnAppFocus(true);
    EXPECT_FALSE(owner.MovementState().predictionBlockedByAuthority);
  }
  m.Stick(0).on = true;
  m.Run(0.3);
  EXPECT_GT(m.HostPosition(1).x, stopped.x + 1.0f);
}

TEST(NetworkMovementMatch, SpawnAndDespawnResetThePredictionAndTheHostSendsNoSnapshotToItself) {
  MovementMatch m;
  m.Run(0.3);
  {
    auto scope = m.Client(0).Enter();
    const NetworkParticipant& owner = m.Owned(0);
    EXPECT_TRUE(owner.MovementState().predictionInitialized);
    EXPECT_GT(owner.MovementMetrics().ReconciliationSamples(), 0);
    // Another client's copy is not reconciled here.
    const NetworkParticipant& other = *ParticipantMatch::On(m.Client(0), *m.host[2]);
    EXPECT_EQ(other.MovementMetrics().ReconciliationSamples(), 0);
  }
  {
    auto scope = m.Host().Enter();
    // The host's own player and the host's copies never predict.
    EXPECT_EQ(m.host[0]->MovementMetrics().ReconciliationSamples(), 0);
    EXPECT_FALSE(m.host[0]->ForwardMoveCommand(MoveCommand{ParticipantId(0), {1, 0}, {0, 0, 1}, false, 1}));
  }
}

}  // namespace
}  // namespace game::test
