// The cast path between a host and three clients: the owner's checks and anticipation, the
// host's intake, the authority's answer relayed back (withdrawn or confirmed with only what the
// anticipation did not show), the hit relay's cues on every device, and a bot driving a
// client's seat through the same path.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/input/InputModeController.h"
#include "game/input/PlayerInputController.h"
#include "game/netmatch/NetworkCastPresentation.h"
#include "game/netmatch/NetworkClientAutoplay.h"
#include "game/netmatch/NetworkCommandForwarder.h"
#include "game/presentation/CombatFeedbackController.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/PooledRingEffect.h"
#include "game/presentation/PresentationProfile.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCaster.h"
#include "netcode/WireCodec.h"
#include "netcode/WireReader.h"
#include "netcode/WireWriter.h"
#include "tests/netmatch/CastRelayMatch.h"

namespace game::test {
namespace {

using engine::Vec3;
using Cue = CompetitiveSpellCue;

// Slots: 0 Fire Orb, then the three secondaries.
const PlayerLoadout HostLoadout(SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield);
const PlayerLoadout Loadout1(SpellId::Repulse, SpellId::Blink, SpellId::ElectricShock);
const PlayerLoadout Loadout2(SpellId::OrvelleShield, SpellId::TimeRewind, SpellId::GravityWell);
const PlayerLoadout Loadout3(SpellId::RicochetOrb, SpellId::Meteor, SpellId::Splitter);

// Four humans: the host's own (id 0) and one per client (ids 1 to 3), in Playing.
struct CastPath : ::testing::Test {
  CastRelayMatch match{3};
  NetworkParticipant* human[4] = {};
  void SetUp() override {
    human[0] = match.SpawnHuman(0, HostLoadout);
    human[1] = match.SpawnHuman(1, Loadout1);
    human[2] = match.SpawnHuman(2, Loadout2);
    human[3] = match.SpawnHuman(3, Loadout3);
    ASSERT_TRUE(human[0] && human[1] && human[2] && human[3]);
    match.Settle();
    match.StartPlaying();
    match.ClearCues();
  }
  void TearDown() override {
    if (!token) return;
    auto scope = Host().Enter();
    match.authority->SpellCastResolved().Unsubscribe(token);
  }
  nettest::Peer& Host() { return match.net.Host(); }
  nettest::Peer& Client(int id) { return match.net.Client(static_cast<std::size_t>(id - 1)); }
  // Participant `id` as seen on `peer`.
  NetworkParticipant& P(nettest::Peer& peer, int id) {
    return &peer == &Host() ? *human[id] : *CastRelayMatch::On(peer, *human[id]);
  }
  NetworkParticipant& Mine(int id) { return P(Client(id), id); }
  CueRecorder& Cues(nettest::Peer& peer) { return match.Cues(peer); }
  // The owner on client `id` casts through its command source, as its input would.
  SpellCastResult Cast(int id, int slot, const Vec3& aim) {
    auto scope = Client(id).Enter();
    return Mine(id).Owner().Find<ParticipantCommandSource>()->SubmitCast(slot, aim);
  }
  std::uint32_t HostSequence(int id) {
    auto scope = Host().Enter();
    return human[id]->LastServerCastSequence();
  }
  // Runs the host's cast receiver of participant `id` as if `sender` had sent it.
  bool DeliverCast(int id, netcode::ClientId sender, std::int32_t slot, const Vec3& aim, std::uint32_t sequence,
                   std::int32_t round = 1) {
    netcode::WireWriter w;
    netcode::WireCodec<std::int32_t>::Write(w, slot);
    netcode::WireCodec<Vec3>::Write(w, aim);
    netcode::WireCodec<std::uint32_t>::Write(w, sequence);
    netcode::WireCodec<std::int32_t>::Write(w, round);
    auto scope = Host().Enter();
    netcode::WireReader reader(w.Data());
    return human[id]->FindCall(NetworkParticipant::SubmitCastId)->Dispatch(reader, sender);
  }
  int AcceptedCasts(int id) { return acceptedCasts[id]; }
  int acceptedCasts[4] = {};
  int rejectedCasts[4] = {};
  void WatchAuthority() {
    auto scope = Host().Enter();
    token = match.authority->SpellCastResolved().Subscribe([this](const SpellCastResult& r) {
      if (r.ParticipantId.Value < 0 || r.ParticipantId.Value > 3) return;
      (r.Accepted ? acceptedCasts : rejectedCasts)[r.ParticipantId.Value]++;
    });
  }
  engine::EventToken token{};
};

TEST_F(CastPath, TheOwnerRefusesWhatItMayNotSendAndSendsNothing) {
  WatchAuthority();
  const Vec3 east(1, 0, 0);
  struct Row {
    const char* what;
    int slot;
    Vec3 aim;
  };
  const Row refused[] = {
      {"no such slot", 4, east},
      {"negative slot", -1, east},
      {"blink aimed straight up", 2, Vec3(0, 1, 0)},
      {"shock with no aim", 3, Vec3(0, 0, 0)},
      {"non-finite aim", 0, Vec3(NAN, 0, 1)},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.what);
    const SpellCastResult result = Cast(1, row.slot, row.aim);
    EXPECT_FALSE(result.Accepted);
    EXPECT_EQ(result.RejectionReason, GameplayRejectionReason::ExecutionFailed);
    EXPECT_EQ(result.SpellSlot, row.slot);
    EXPECT_EQ(result.SequenceNumber, 0u);
    EXPECT_EQ(result.CastId, 0);
  }
  {
    // A command for another participant is refused too.
    auto scope = Client(1).Enter();
    CastSpellCommand other;
    other.ParticipantId = ParticipantId(2);
    other.SpellSlot = 0;
    other.AimDirection = east;
    other.SequenceNumber = 40;
    EXPECT_FALSE(Mine(1).CommandForwarder()->SubmitCast(other).Accepted);
  }
  match.Settle();
  EXPECT_EQ(HostSequence(1), 0u);
  EXPECT_EQ(AcceptedCasts(1) + rejectedCasts[1], 0);
  {
    auto scope = Client(1).Enter();
    EXPECT_TRUE(Mine(1).CastPresentation() == nullptr || Mine(1).CastPresentation()->IsIdle());
  }

  // A Fire Orb aimed straight up goes out with a zero aim (the host casts it along the last aim);
  // a second one on the same slot before the host answers is refused and not sent.
  {
    auto scope = Client(1).Enter();
    auto* source = Mine(1).Owner().Find<ParticipantCommandSource>();
    const SpellCastResult sent = source->SubmitCast(0, Vec3(0, 5, 0));
    EXPECT_TRUE(sent.Accepted);
    EXPECT_EQ(sent.RejectionReason, GameplayRejectionReason::None);
    EXPECT_EQ(sent.AimDirection, Vec3(0, 5, 0));
    EXPECT_EQ(sent.SequenceNumber, 0u);
    EXPECT_TRUE(sent.SpellId.empty());
    EXPECT_FALSE(source->SubmitCast(0, east).Accepted);
  }
  match.Settle();
  EXPECT_EQ(AcceptedCasts(1), 1);
  EXPECT_EQ(rejectedCasts[1], 0);
  EXPECT_EQ(HostSequence(1), 6u);  // five refused above, then this one
  // Outside play the owner sends nothing.
  match.SetPhase(RoundState::RoundOver);
  EXPECT_FALSE(Cast(1, 1, east).Accepted);
  match.Settle();
  EXPECT_EQ(HostSequence(1), 6u);
}

TEST_F(CastPath, TheHostDropsBadCastsAndARefusedOneStillConsumesItsSequence) {
  WatchAuthority();
  const Vec3 east(1, 0, 0);
  const std::uint64_t dropped = [&] {
    auto scope = Host().Enter();
    return human[1]->DroppedCalls();
  }();
  // Another client's cast for participant 1: dropped, nothing consumed.
  DeliverCast(1, 2, 0, east, 5);
  EXPECT_EQ(HostSequence(1), 0u);
  DeliverCast(1, 1, 0, east, 0);      // sequence 0
  DeliverCast(1, 1, 0, east, 5, 7);   // another round
  EXPECT_EQ(HostSequence(1), 0u);
  DeliverCast(1, 1, 4, east, 5);      // no such slot: consumed
  EXPECT_EQ(HostSequence(1), 5u);
  DeliverCast(1, 1, 0, east, 5);      // the same sequence again
  DeliverCast(1, 1, 0, east, 4);      // an older one
  DeliverCast(1, 1, 2, Vec3(0, 1, 0), 6);  // blink with no ground aim: consumed
  EXPECT_EQ(HostSequence(1), 6u);
  EXPECT_EQ(AcceptedCasts(1) + rejectedCasts[1], 0);
  {
    auto scope = Host().Enter();
    EXPECT_EQ(human[1]->DroppedCalls(), dropped + 7);
  }
  DeliverCast(1, 1, 0, east, 7);
  EXPECT_EQ(AcceptedCasts(1), 1);
  match.Settle();
  // Every other device presents it (the owner had not anticipated it).
  for (int id : {2, 3}) {
    auto scope = Client(id).Enter();
    const CueCall* cue = Cues(Client(id)).Last("ForceOrbCast");
    ASSERT_NE(cue, nullptr) << id;
    EXPECT_EQ(cue->participant, &P(Client(id), 1).Owner());
  }
  EXPECT_EQ(Cues(Client(1)).Count("ForceOrbCast"), 1);

  // A cast the host drops gets no answer: the owner's ring finishes by itself and the slot
  // stays closed for 1.5 s.
  DeliverCast(1, 1, 4, east, 100);  // the host has now consumed 100
  const std::uint32_t before = HostSequence(1);
  ASSERT_TRUE(Cast(1, 1, east).Accepted);  // the owner's sequence 1
  match.Settle(1.0);
  EXPECT_EQ(HostSequence(1), before);
  {
    auto scope = Client(1).Enter();
    EXPECT_EQ(Mine(1).CastPresentationState().Resolved(1), 0u);
    EXPECT_FALSE(Mine(1).CastPresentation()->Flash(1)->IsPlaying());
  }
  EXPECT_FALSE(Cast(1, 1, east).Accepted);
  match.Settle(0.6);
  EXPECT_TRUE(Cast(1, 1, east).Accepted);
}

TEST_F(CastPath, ACastTheAuthorityRejectsIsWithdrawnAtOnceWithoutCooldown) {
  WatchAuthority();
  {
    auto scope = Host().Enter();
    match.gate->open = false;  // the host's round refuses casts; the hub still says Playing
  }
  ASSERT_TRUE(Cast(1, 1, Vec3(1, 0, 0)).Accepted);  // Repulse
  {
    auto scope = Client(1).Enter();
    NetworkCastPresentation* presentation = Mine(1).CastPresentation();
    ASSERT_NE(presentation, nullptr);
    EXPECT_TRUE(presentation->Flash(1)->IsPlaying());
    EXPECT_EQ(presentation->PoseSlot(), 1);
    EXPECT_EQ(Cues(Client(1)).Count("AnticipatedCast"), 1);
  }
  match.net.Step();
  {
    auto scope = Client(1).Enter();
    ASSERT_EQ(Mine(1).CastPresentationState().Resolved(1), 0u);  // still awaiting the host
    EXPECT_EQ(Mine(1).Owner().FindInChildren<DuelistAnimation>(true)->State(), DuelistState::Cast);
  }
  const std::uint32_t sequence = 1;
  ASSERT_TRUE(match.net.RunUntil(
      [&] {
        auto scope = Client(1).Enter();
        return Mine(1).CastPresentationState().Resolved(1) == sequence;
      },
      0.2));
  match.net.Step();
  EXPECT_EQ(rejectedCasts[1], 1);
  {
    auto scope = Client(1).Enter();
    NetworkParticipant& mine = Mine(1);
    NetworkCastPresentation* presentation = mine.CastPresentation();
    EXPECT_FALSE(presentation->Flash(1)->IsPlaying());
    EXPECT_EQ(presentation->PoseSlot(), -1);
    EXPECT_NE(mine.Owner().FindInChildren<DuelistAnimation>(true)->State(), DuelistState::Cast);
    EXPECT_EQ(mine.CastPresentationState().PendingUntil(1), 0.0);
    EXPECT_EQ(mine.Owner().Find<SpellCaster>()->GetRemainingCooldown(1), 0.0f);
  }
  // Nothing was shown anywhere else, and the slot casts again at once.
  for (int id : {2, 3}) EXPECT_EQ(Cues(Client(id)).Count("Repulse"), 0);
  {
    auto scope = Host().Enter();
    match.gate->open = true;
  }
  ASSERT_TRUE(Cast(1, 1, Vec3(1, 0, 0)).Accepted);
  match.Settle();
  EXPECT_EQ(AcceptedCasts(1), 1);
}

TEST_F(CastPath, AConfirmedCastAddsOnlyWhatTheOwnerHasNotShown) {
  WatchAuthority();
  // Repulse: the owner showed it; the others get the whole cue; the owner's cooldown starts.
  ASSERT_TRUE(Cast(1, 1, Vec3(1, 0, 0)).Accepted);
  match.Settle();
  ASSERT_EQ(AcceptedCasts(1), 1);
  EXPECT_EQ(Cues(Client(1)).Count("AnticipatedCast"), 1);
  EXPECT_EQ(Cues(Client(1)).Count("Repulse"), 0);
  for (int id : {2, 3}) {
    const CueCall* cue = Cues(Client(id)).Last("Repulse");
    ASSERT_NE(cue, nullptr);
    EXPECT_GT(cue->value, 0.0f);  // the radius
    EXPECT_EQ(Cues(Client(id)).Count("AnticipatedCast"), 0);
  }
  {
    auto scope = Client(1).Enter();
    EXPECT_GT(Mine(1).Owner().Find<SpellCaster>()->GetRemainingCooldown(1), 0.0f);
    EXPECT_TRUE(Mine(1).CastPresentation()->Flash(1) != nullptr);
  }

  // Blink: the owner adds only the arrival; the others see the whole blink to the same point.
  const std::uint32_t epoch = [&] {
    auto scope = Host().Enter();
    return human[1]->ServerMovementEpoch();
  }();
  match.ClearCues();
  ASSERT_TRUE(Cast(1, 2, Vec3(0, 0, 1)).Accepted);
  match.Settle();
  ASSERT_EQ(AcceptedCasts(1), 2);
  {
    auto scope = Host().Enter();
    EXPECT_EQ(human[1]->ServerMovementEpoch(), epoch + 1);  // the teleport was published
  }
  const CueCall* arrival = Cues(Client(1)).Last("BlinkArrival");
  ASSERT_NE(arrival, nullptr);
  EXPECT_EQ(Cues(Client(1)).Count("Blink"), 0);
  const CueCall* blink = Cues(Client(2)).Last("Blink");
  ASSERT_NE(blink, nullptr);
  EXPECT_NEAR(engine::Magnitude(blink->b - arrival->a), 0.0f, 1e-4f);
  EXPECT_GT(engine::Magnitude(blink->b - blink->a), 0.5f);

  // Shield and shock: their cues on every client, the owner included; never on the host from here.
  match.ClearCues();
  ASSERT_TRUE(Cast(2, 1, Vec3(1, 0, 0)).Accepted);  // participant 2's shield
  ASSERT_TRUE(Cast(1, 3, Vec3(1, 0, 0)).Accepted);  // participant 1's shock
  match.Settle();
  for (int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    auto scope = Client(id).Enter();
    EXPECT_EQ(Cues(Client(id)).CountCue(Cue::ShieldActivated), 1);
    EXPECT_GT(P(Client(id), 2).ReplicatedShieldExpiry(), 0.0);
    const CueCall* shock = nullptr;
    for (const CueCall& c : Cues(Client(id)).calls) {
      if (c.name == "CompetitiveSpell" && c.cue == Cue::ElectricShockCast) shock = &c;
    }
    ASSERT_NE(shock, nullptr);
    EXPECT_EQ(shock->participant, &P(Client(id), 1).Owner());
    EXPECT_GT(shock->b.x - shock->a.x, 0.1f);  // toward the aim, by the shock range
  }

  // Fire Orb: the owner's anticipation showed the cast; the others get the orb's cast cue.
  match.ClearCues();
  ASSERT_TRUE(Cast(3, 0, Vec3(-1, 0, 0)).Accepted);
  match.Settle();
  EXPECT_EQ(Cues(Client(3)).Count("ForceOrbCast"), 0);
  EXPECT_EQ(Cues(Client(3)).Count("AnticipatedCast"), 1);
  EXPECT_EQ(Cues(Client(1)).Count("ForceOrbCast"), 1);
  EXPECT_EQ(Cues(Client(2)).Count("ForceOrbCast"), 1);
}

TEST_F(CastPath, TheHostsOwnCastsReachTheClientsAndAreNeverAnticipated) {
  WatchAuthority();
  {
    auto scope = Host().Enter();
    human[0]->Owner().Find<ParticipantCommandSource>()->SubmitCast(1, Vec3(0, 0, -1));  // Repulse
  }
  match.Settle();
  ASSERT_EQ(AcceptedCasts(0), 1);
  for (int id : {1, 2, 3}) EXPECT_EQ(Cues(Client(id)).Count("Repulse"), 1) << id;
}

TEST_F(CastPath, ARoundChangeClearsTheAnticipationAndIgnoresLateAnswers) {
  DeliverCast(1, 1, 4, Vec3(1, 0, 0), 100);  // the host will drop the owner's next casts
  ASSERT_TRUE(Cast(1, 1, Vec3(1, 0, 0)).Accepted);
  {
    auto scope = Client(1).Enter();
    ASSERT_TRUE(Mine(1).CastPresentation()->Flash(1)->IsPlaying());
  }
  match.SetRound(2);
  {
    auto scope = Client(1).Enter();
    NetworkParticipant& mine = Mine(1);
    EXPECT_EQ(mine.CastPresentationState().Round(), 2);
    EXPECT_EQ(mine.CastPresentationState().Anticipated(1), 0u);
    EXPECT_FALSE(mine.CastPresentation()->Flash(1)->IsPlaying());
    EXPECT_EQ(mine.CastPresentation()->PoseSlot(), -1);
  }
  // A confirmation of the old round changes nothing.
  {
    auto scope = Host().Enter();
    human[1]->NotifyCastPresentedRpc.Invoke(1, 2u, 1, Vec3(0), Vec3(0), 1.0f, 1.0f, Vec3(1, 0, 0), 0.0f);
  }
  match.Settle();
  {
    auto scope = Client(1).Enter();
    EXPECT_EQ(Mine(1).CastPresentationState().Resolved(1), 0u);
    EXPECT_EQ(Mine(1).Owner().Find<SpellCaster>()->GetRemainingCooldown(1), 0.0f);
    EXPECT_EQ(Cues(Client(1)).Count("Repulse"), 0);
  }
  // The host's round reset forgets the consumed sequence: the new round's casts start at 1.
  EXPECT_EQ(HostSequence(1), 100u);
  {
    auto scope = Host().Enter();
    human[1]->ServerResetRoundState(Vec3(0, 1, 0), engine::IdentityRotation());
  }
  EXPECT_EQ(HostSequence(1), 0u);
  WatchAuthority();
  DeliverCast(1, 1, 0, Vec3(1, 0, 0), 1, 2);
  EXPECT_EQ(AcceptedCasts(1), 1);
}

TEST_F(CastPath, ALoadoutChangeClearsTheRings) {
  DeliverCast(1, 1, 4, Vec3(1, 0, 0), 100);  // no answer will come
  ASSERT_TRUE(Cast(1, 3, Vec3(1, 0, 0)).Accepted);
  {
    auto scope = Host().Enter();
    human[1]->networkedLoadout = PlayerLoadout(SpellId::Meteor, SpellId::Blink, SpellId::ElectricShock);
  }
  match.net.Step();
  match.net.Step();
  auto scope = Client(1).Enter();
  ASSERT_EQ(Mine(1).AuthoritativeLoadout(), PlayerLoadout(SpellId::Meteor, SpellId::Blink, SpellId::ElectricShock));
  EXPECT_FALSE(Mine(1).CastPresentation()->Flash(3)->IsPlaying());
  EXPECT_TRUE(Mine(1).CastPresentation()->IsIdle());
}

// ---- Hits ----

SpellHitResult Hit(int source, int target, const char* spell) {
  SpellHitResult r;
  r.Accepted = true;
  r.SourceParticipantId = ParticipantId(source);
  r.TargetParticipantId = ParticipantId(target);
  r.SpellId = spell;
  r.HitPosition = Vec3(1, 1, 2);
  r.Direction = Vec3(0, 0, 1);
  r.FinalKnockback = 15.0f;
  r.SourcePosition = Vec3(-2, 1, 0);
  r.TargetPosition = Vec3(2, 1, 0);
  return r;
}

TEST_F(CastPath, EveryResolvedHitIsPresentedOnceOnTheTargetByItsKind) {
  struct Row {
    const char* what;
    SpellHitResult hit;
    const char* clientCue;  // the one cue on clients besides the knockback
    Cue cue;
    bool knockback;
    bool hostProjectileHit;
  };
  auto with = [](SpellHitResult r, auto change) {
    change(r);
    return r;
  };
  const Row rows[] = {
      {"reflected", with(Hit(1, 2, "force_orb"), [](auto& r) { r.Reflected = true; }), "CompetitiveSpell",
       Cue::PerfectReflection, false, false},
      {"swapped", with(Hit(1, 2, "rift_swap"), [](auto& r) { r.Swapped = true; }), "CompetitiveSpell",
       Cue::RiftSwapCompleted, false, false},
      {"blocked", with(Hit(1, 2, "force_orb"), [](auto& r) { r.Blocked = true; }), "CompetitiveSpell",
       Cue::ShieldBlocked, false, false},
      {"shock", Hit(1, 2, "electric_shock"), "CompetitiveSpell", Cue::ElectricShockHit, true, false},
      {"repulse", Hit(1, 2, "repulse_wave"), "RepulseHit", Cue::ShieldActivated, true, false},
      {"fire orb", Hit(1, 2, "force_orb"), "ProjectileHit", Cue::ShieldActivated, true, true},
      {"ricochet orb", Hit(3, 2, "ricochet_orb"), "ProjectileHit", Cue::ShieldActivated, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    match.ClearCues();
    const std::uint32_t epoch1 = [&] {
      auto scope = Host().Enter();
      return human[1]->ServerMovementEpoch();
    }();
    {
      auto scope = Host().Enter();
      match.authority->SpellHitResolved().Invoke(row.hit);
    }
    match.Settle(0.1);
    for (int id : {1, 2, 3}) {
      SCOPED_TRACE(id);
      auto scope = Client(id).Enter();
      const CueRecorder& cues = Cues(Client(id));
      EXPECT_EQ(cues.Count("Knockback"), row.knockback ? 1 : 0);
      const CueCall* cue = cues.Last(row.clientCue);
      ASSERT_NE(cue, nullptr);
      EXPECT_EQ(cue->participant, &P(Client(id), 2).Owner());
      EXPECT_EQ(cues.calls.size(), row.knockback ? 2u : 1u);
      if (std::string(row.clientCue) == "CompetitiveSpell") {
        EXPECT_EQ(cue->cue, row.cue);
      }
      if (std::string(row.clientCue) == "ProjectileHit") {
        EXPECT_EQ(cue->caster, &P(Client(id), row.hit.SourceParticipantId.Value).Owner());
        EXPECT_EQ(cue->spell, static_cast<int>(row.hit.SpellId == std::string("force_orb") ? SpellId::FireOrb
                                                                                          : SpellId::RicochetOrb));
      }
      if (row.hit.Swapped) {
        EXPECT_EQ(cue->a, row.hit.SourcePosition);
        EXPECT_EQ(cue->b, row.hit.TargetPosition);
      }
    }
    EXPECT_EQ(Cues(Host()).Count("ProjectileHit"), row.hostProjectileHit ? 1 : 0);
    EXPECT_EQ(Cues(Host()).calls.size(), row.hostProjectileHit ? 1u : 0u);
    auto scope = Host().Enter();
    EXPECT_EQ(human[1]->ServerMovementEpoch(), epoch1 + (row.hit.Swapped ? 1 : 0));
  }
  // A rejected hit is not relayed; a source no spawned participant has gives no caster.
  match.ClearCues();
  {
    auto scope = Host().Enter();
    SpellHitResult rejected = Hit(1, 2, "force_orb");
    rejected.Accepted = false;
    match.authority->SpellHitResolved().Invoke(rejected);
    match.authority->SpellHitResolved().Invoke(Hit(9, 2, "force_orb"));
  }
  match.Settle(0.1);
  ASSERT_EQ(Cues(Client(1)).Count("ProjectileHit"), 1);
  EXPECT_EQ(Cues(Client(1)).Last("ProjectileHit")->caster, nullptr);
}

TEST_F(CastPath, UnknownSpellBytesInAHitReachTheHubsSafeTables) {
  for (const std::uint8_t byte : {std::uint8_t{12}, std::uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(byte));
    match.ClearCues();
    {
      auto scope = Host().Enter();
      human[2]->NotifyAuthoritativeHitRpc.Invoke(Vec3(1, 1, 1), Vec3(0, 0, 1), 10.0f, 1, false, false, false, Vec3(0),
                                                 Vec3(0), false, false, static_cast<SpellId>(byte));
    }
    match.Settle(0.1);
    for (int id : {1, 2, 3}) EXPECT_EQ(Cues(Client(id)).Last("ProjectileHit")->spell, byte);
  }
  // Through the real hub and effect player: the hit draws in the neutral colour of no spell.
  nettest::Peer& client = Client(3);
  CombatVFXController* vfx = nullptr;
  {
    auto scope = client.Enter();
    engine::Scene& scene = client.M().GetScene();
    vfx = &scene.CreateEntity("Effects").Add<CombatVFXController>();
    scene.CreateEntity("Feedback").Add<CombatFeedbackController>();
  }
  match.net.Step();
  {
    auto scope = Host().Enter();
    human[2]->NotifyAuthoritativeHitRpc.Invoke(Vec3(1, 1, 1), Vec3(0, 0, 1), 10.0f, 1, false, false, false, Vec3(0),
                                               Vec3(0), false, false, static_cast<SpellId>(255));
  }
  match.Settle(0.05);
  auto scope = client.Enter();
  bool drawn = false;
  for (int i = 0; i < CombatVFXController::StrokePoolSize; ++i) {
    const PooledCombatStroke* stroke = vfx->StrokeAt(i);
    if (stroke && stroke->IsPlaying() && stroke->Tint() == PresentationProfile::SpellColor(SpellId::None)) drawn = true;
  }
  EXPECT_TRUE(drawn);
}

// ---- The forwarder's refusals ----

TEST_F(CastPath, TheForwarderRefusesWhatOnlyTheAuthorityMayDoAndRaisesNoEvent) {
  auto scope = Client(1).Enter();
  NetworkCommandForwarder& forwarder = *Mine(1).CommandForwarder();
  int events = 0;
  auto t1 = forwarder.SpellCastResolved().Subscribe([&](const SpellCastResult&) { ++events; });
  auto t2 = forwarder.UpgradeApplied().Subscribe([&](const UpgradeAppliedResult&) { ++events; });
  const ImpactChangedResult impact = forwarder.ApplyImpact(ParticipantId(1), 50.0f);
  EXPECT_FALSE(impact.Accepted);
  EXPECT_EQ(impact.RejectionReason, GameplayRejectionReason::InvalidPhase);
  EXPECT_EQ(impact.CurrentImpact, 0.0f);
  SpellHitRequest request;
  request.CastId = 4;
  request.ProjectileId = 9;
  request.SourceParticipantId = ParticipantId(1);
  request.TargetParticipantId = ParticipantId(2);
  request.SpellId = "force_orb";
  request.Direction = Vec3(0, 0, 1);
  request.HitPosition = Vec3(3, 1, 3);
  request.Impact = 20.0f;
  const SpellHitResult hit = forwarder.SubmitHit(request);
  EXPECT_FALSE(hit.Accepted);
  EXPECT_EQ(hit.RejectionReason, GameplayRejectionReason::InvalidPhase);
  EXPECT_EQ(hit.CastId, 4);
  EXPECT_EQ(hit.ProjectileId, 9);
  EXPECT_EQ(hit.SpellId, "force_orb");
  EXPECT_EQ(hit.HitPosition, Vec3(3, 1, 3));
  EXPECT_EQ(hit.CurrentImpact, 0.0f);
  const ParticipantEliminatedResult out = forwarder.SubmitElimination({ParticipantId(1), Vec3(1, 2, 3)});
  EXPECT_EQ(out.RejectionReason, GameplayRejectionReason::InvalidPhase);
  EXPECT_EQ(out.Position, Vec3(1, 2, 3));
  const UpgradeAppliedResult upgrade = forwarder.SubmitUpgradeChoice(UpgradeChoiceCommand(ParticipantId(1), "x", 1));
  EXPECT_EQ(upgrade.RejectionReason, GameplayRejectionReason::InvalidUpgrade);
  EXPECT_EQ(upgrade.UpgradeId, "x");
  EXPECT_EQ(upgrade.SpellSlot, -1);
  ProjectileSpawnResult spawn;
  spawn.ProjectileId = 3;
  EXPECT_FALSE(forwarder.TryCreateProjectileSpawn({}, spawn));
  EXPECT_FALSE(spawn.IsValid());
  EXPECT_FALSE(Mine(1).Owner().Find<ParticipantCommandSource>()->SubmitCast(9, Vec3(1, 0, 0)).Accepted);
  EXPECT_EQ(events, 0);
  forwarder.SpellCastResolved().Unsubscribe(t1);
  forwarder.UpgradeApplied().Unsubscribe(t2);
}

// ---- Autoplay on a client ----

TEST_F(CastPath, ABotPlaysAClientsSeatThroughTheRealPath) {
  WatchAuthority();
  NetworkClientAutoplay* driver = nullptr;
  {
    auto scope = Client(1).Enter();
    driver = &Client(1).M().GetScene().CreateEntity("ClientAutoplay").Add<NetworkClientAutoplay>();
  }
  {
    auto scope = Host().Enter();
    Host().M().GetScene().CreateEntity("ClientAutoplay").Add<NetworkClientAutoplay>();
  }
  match.net.Step();
  {
    auto scope = Host().Enter();
    EXPECT_EQ(human[0]->Owner().Find<SimpleArenaBot>(), nullptr);  // the host's seats are the director's
  }
  std::uint32_t moves = 0;
  {
    auto scope = Client(1).Enter();
    NetworkParticipant& mine = Mine(1);
    ASSERT_EQ(driver->Seat(), &mine);
    ASSERT_NE(driver->Bot(), nullptr);
    EXPECT_EQ(mine.Owner().Find<PlayerInputController>(), nullptr);  // one driver of the seat
    EXPECT_EQ(mine.Owner().Find<InputModeController>(), nullptr);
    EXPECT_EQ(driver->State(), RoundState::Playing);
    moves = mine.Owner().Find<ParticipantCommandSource>()->MoveSequence();
  }
  match.net.RunFor(3.0);  // 180 frames; the bot casts its primary every 1.4 to 2.5 s
  {
    auto scope = Client(1).Enter();
    const std::uint32_t submitted = Mine(1).Owner().Find<ParticipantCommandSource>()->MoveSequence() - moves;
    EXPECT_GE(submitted, 160u);  // a move every frame from the first decision on, not one per decision
    EXPECT_NE(driver->Bot()->CurrentTarget(), nullptr);
  }
  EXPECT_GE(AcceptedCasts(1) + rejectedCasts[1], 1);
  EXPECT_GT(HostSequence(1), 0u);
  // Out of play it stops and stays silent.
  match.SetPhase(RoundState::RoundOver);
  auto scope = Client(1).Enter();
  EXPECT_EQ(driver->State(), RoundState::Waiting);
  EXPECT_TRUE(driver->Bot()->CommandsStopped());
  const std::uint32_t stopped = Mine(1).Owner().Find<ParticipantCommandSource>()->MoveSequence();
  match.net.RunFor(0.5);
  EXPECT_EQ(Mine(1).Owner().Find<ParticipantCommandSource>()->MoveSequence(), stopped);
}

}  // namespace
}  // namespace game::test
