// The networked participant between a host and clients: spawn wiring, what each value reaches,
// the owner calls and their refusals, loadout and upgrade sync.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/TextMesh.h"
#include "game/contracts/INetworkedObject.h"
#include "game/contracts/INetworkedParticipantQuery.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/input/InputModeController.h"
#include "game/netmatch/NetworkMobileHudBinder.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/netmatch/NetworkCommandForwarder.h"
#include "game/netmatch/NetworkUpgradeOffer.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "game/spells/UpgradeOfferGenerator.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"
#include "netcode/WireReader.h"
#include "tests/netmatch/NetworkParticipantMatch.h"

namespace game::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using OptionalIds = std::optional<std::vector<std::uint8_t>>;

// Finds a component on a peer's copy of a host participant. Null means that the peer has no such
// copy or that the copy lacks the component.
template <class T>
T* On(nettest::Peer& peer, const NetworkParticipant& hostCopy) {
  NetworkParticipant* p = ParticipantMatch::On(peer, hostCopy);
  return p ? p->Owner().Find<T>() : nullptr;
}

// Host + two clients with a human each (ids 1, 2), the host's own human (id 0) and a bot (id 3).
struct FourSeats : ::testing::Test {
  // With these seats filled, ids 0 to 3 are all taken. A test that wants to bind another id must
  // first release one, as the registry mismatch test does with the bot's.
  ParticipantMatch match{2};
  // These point at the host's copies and belong to the host's world. A client's copy has to be
  // looked up through On.
  NetworkParticipant* host0 = nullptr;
  NetworkParticipant* human1 = nullptr;
  NetworkParticipant* human2 = nullptr;
  NetworkParticipant* bot3 = nullptr;
  void SetUp() override {
    host0 = match.SpawnHuman(0);
    human1 = match.SpawnHuman(1);
    human2 = match.SpawnHuman(2);
    bot3 = match.SpawnBot(3);
    // A spawn returns null when the registry refuses the id, so this stops the test before a null
    // pointer is used.
    ASSERT_TRUE(host0 && human1 && human2 && bot3);
    match.Settle();
  }
  nettest::Peer& HostPeer() { return match.net.Host(); }
  // The client index is one less than the client id: Client(0) is client 1, which owns participant
  // 1.
  nettest::Peer& C1() { return match.net.Client(0); }
  nettest::Peer& C2() { return match.net.Client(1); }
  // Dereferences the lookup unchecked, so the spawn must have reached client 1 already. SetUp's
  // Settle() sees to that.
  NetworkParticipant& Mine1() { return *ParticipantMatch::On(C1(), *human1); }
  // A loadout the catalog accepts for survival, other than the default.
  static PlayerLoadout OtherLoadout() {
    const auto catalog = SpellCatalog::Load();
    const PlayerLoadout base = catalog->DefaultLoadout(GameMode::OrvelleSurvival);
    // Rotates the default secondaries from (a, b, c) to (c, a, b). The same three spells stay in
    // use, so no duplicate or unknown id appears and only their order changes.
    return PlayerLoadout(base.secondary3, base.secondary1, base.secondary2);
  }
  // Runs the host's receiver of a call as if `sender` had sent `bytes`; false when refused.
  bool Deliver(NetworkParticipant& hostCopy, std::uint32_t callId, netcode::ClientId sender, const Bytes& bytes) {
    // Skips the link and the sending side's ownership check. A true result means only that the
    // bytes decoded and the receiver ran; the receiver may still drop the call, as the zero
    // sequence number in the offer test shows.
    auto scope = HostPeer().Enter();
    netcode::WireReader reader(bytes);
    return hostCopy.FindCall(callId)->Dispatch(reader, sender);
  }
};

TEST_F(FourSeats, SpawnWiresNamesCommandSourcesAndClientCopiesOnEveryPeer) {
  // Names count from 1 while ids count from 0, and bots share the numbering: id 2 is "Player 3"
  // and the bot on id 3 is "Bot 4".
  const char* names[] = {"Player 1", "Player 2", "Player 3", "Bot 4"};
  NetworkParticipant* hostCopies[] = {host0, human1, human2, bot3};
  for (nettest::Peer* peer : {&HostPeer(), &C1(), &C2()}) {
    auto scope = peer->Enter();
    for (int i = 0; i < 4; ++i) {
      NetworkParticipant* p = peer == &HostPeer() ? hostCopies[i] : ParticipantMatch::On(*peer, *hostCopies[i]);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Owner().Name(), names[i]);
      EXPECT_EQ(p->ParticipantId(), ParticipantId(i));
      EXPECT_EQ(p->IsBot(), i == 3);
      EXPECT_TRUE(p->IsActiveInRound());
    }
  }
  {
    auto scope = C1().Enter();
    NetworkParticipant& mine = Mine1();
    NetworkParticipant& other = *ParticipantMatch::On(C1(), *human2);
    EXPECT_TRUE(mine.IsLocalHuman());
    EXPECT_FALSE(other.IsLocalHuman());
    EXPECT_TRUE(INetworkedObject::Of(mine.Owner())->IsSpawnedAndOwnedHere());
    EXPECT_FALSE(INetworkedObject::Of(other.Owner())->IsSpawnedAndOwnedHere());
    // Nameplates: this device's own wizard, another human, a bot.
    auto plate = [](NetworkParticipant& p) { return p.Owner().FindInChildren<engine::TextMesh>(true)->Text(); };
    // Only the plate on the device's own player reads YOU. The others show id + 1, so participant
    // 2 reads P3.
    EXPECT_EQ(plate(mine), "YOU");
    EXPECT_EQ(plate(other), "P3");
    EXPECT_EQ(plate(*ParticipantMatch::On(C1(), *bot3)), "BOT 4");
    EXPECT_TRUE(mine.Owner().Find<INetworkedParticipantQuery>()->IsLocalHuman());
    // A client's copies are driven by the host: kinematic, no collisions, no movement, no fall check.
    for (NetworkParticipant* p : {&mine, &other}) {
      EXPECT_TRUE(p->Owner().Find<engine::Rigidbody>()->isKinematic);
      EXPECT_FALSE(p->Owner().Find<engine::CapsuleCollider>()->Enabled());
      EXPECT_FALSE(p->Owner().Find<PlayerMovement>()->Enabled());
      EXPECT_FALSE(p->Owner().Find<PlayerElimination>()->Enabled());
    }
    // The owner's own copy is not interpolated; the others are.
    EXPECT_FALSE(mine.Owner().Find<netcode::NetworkTransform>()->Interpolate);
    EXPECT_TRUE(other.Owner().Find<netcode::NetworkTransform>()->Interpolate);
    // The owner submits through the forwarder (nothing acts before play starts); other copies through nothing.
    auto* source = mine.Owner().Find<ParticipantCommandSource>();
    EXPECT_EQ(dynamic_cast<NetworkCommandForwarder*>(source->Authority()), mine.CommandForwarder());
    EXPECT_FALSE(source->SubmitCast(1, engine::Vec3(0, 0, 1)).Accepted);
    EXPECT_FALSE(source->SubmitMove(engine::Vec2(1, 0), engine::Vec3(0, 0, 1), false));
    EXPECT_EQ(other.Owner().Find<ParticipantCommandSource>()->Authority(), nullptr);
  }
  {
    // The host simulates client 1's player, so the body that is kinematic on the client is not
    // kinematic here. The bot lives on the host too, yet it does not count as the host's local
    // human.
    auto scope = HostPeer().Enter();
    EXPECT_TRUE(host0->Owner().Find<PlayerElimination>()->Enabled());
    EXPECT_FALSE(human1->Owner().Find<engine::Rigidbody>()->isKinematic);
    EXPECT_TRUE(host0->IsLocalHuman());
    EXPECT_FALSE(bot3->IsLocalHuman());
  }
}

TEST_F(FourSeats, TheLocalHumanGetsTheCameraTheTouchHudAndTheGatedInput) {
  // Input opens only during play, so the phase has to reach the clients before InputEnabled() can
  // be true.
  match.SetPhase(RoundState::Playing);
  match.Settle();
  // Each pair joins a device with the host's copy of the player it owns. The host's own pair is
  // used directly; the clients' pairs are translated to the client's copy inside the loop.
  for (auto [peer, hostCopy] : {std::pair{&C1(), human1}, std::pair{&C2(), human2}, std::pair{&HostPeer(), host0}}) {
    auto scope = peer->Enter();
    NetworkParticipant& mine = peer == &HostPeer() ? *hostCopy : *ParticipantMatch::On(*peer, *hostCopy);
    auto* camera = peer->M().GetScene().FindFirst<ArenaCameraController>(true);
    EXPECT_EQ(camera->Target(), mine.Owner().FindChild("VisualRoot"));
    auto* inputMode = mine.Owner().Find<InputModeController>();
    auto* binder = peer->M().GetScene().FindFirst<NetworkMobileHudBinder>(true);
    // The match constructor points the binder's hudRoot at the HUD entity itself, so the input
    // controller must have ended up with that same entity.
    EXPECT_EQ(inputMode->mobileHud.Get(), binder->hudRoot.Get());
    EXPECT_TRUE(inputMode->InputEnabled());
  }
  // Copies this device does not own never take input.
  auto scope = C1().Enter();
  EXPECT_FALSE(ParticipantMatch::On(C1(), *human2)->Owner().Find<InputModeController>()->InputEnabled());
  EXPECT_FALSE(ParticipantMatch::On(C1(), *bot3)->Owner().Find<InputModeController>()->InputEnabled());
  // SetPhase enters and leaves the host's scope while client 1's is still open. Scopes nest, so
  // the check after it reads client 1's world again.
  match.SetPhase(RoundState::RoundOver);
  match.Settle();
  EXPECT_FALSE(Mine1().Owner().Find<InputModeController>()->InputEnabled());
}

// Inactivity must switch off both physics and collision. With the collider gone, a body that still
// moved freely would fall through the floor, so the body has to be kinematic as well.
TEST_F(FourSeats, AParticipantInactiveInTheRoundIsHeldStillWithoutCollider) {
  {
    auto scope = HostPeer().Enter();
    human2->ServerSetActiveInRound(false);
    EXPECT_TRUE(human2->Owner().Find<engine::Rigidbody>()->isKinematic);
    EXPECT_FALSE(human2->Owner().Find<engine::CapsuleCollider>()->Enabled());
  }
  // The height is taken after the deactivation, so it is the held position that must not change.
  const float y = [&] {
    auto scope = HostPeer().Enter();
    return human2->GetTransform().Position().y;
  }();
  // One second is ample to show a fall: at a gravity of 9.81 a free body would drop about 4.9
  // units, against the 1e-4 allowed below.
  match.net.RunFor(1.0);
  {
    auto scope = HostPeer().Enter();
    EXPECT_NEAR(human2->GetTransform().Position().y, y, 1e-4f);  // it does not fall through the floor
    // A new round keeps it out while it is not in the roster.
    human2->ServerResetRoundState(engine::Vec3(4, 1, 4), engine::IdentityRotation());
    EXPECT_TRUE(human2->Owner().Find<engine::Rigidbody>()->isKinematic);
    EXPECT_FALSE(human2->Owner().Find<engine::CapsuleCollider>()->Enabled());
  }
  {
    auto scope = C2().Enter();
    EXPECT_FALSE(ParticipantMatch::On(C2(), *human2)->IsActiveInRound());
    EXPECT_FALSE(ParticipantMatch::On(C2(), *human2)->LocalInputAllowed());
  }
  auto scope = HostPeer().Enter();
  // Reactivation undoes both changes at once on the host, with no network time needed in between.
  human2->ServerSetActiveInRound(true);
  EXPECT_FALSE(human2->Owner().Find<engine::Rigidbody>()->isKinematic);
  EXPECT_TRUE(human2->Owner().Find<engine::CapsuleCollider>()->Enabled());
}

TEST_F(FourSeats, TheInputGateFollowsThePhaseTheRoundAndElimination) {
  // Reads the gate on client 1's copy, not on the host's. Changes made on the host need a Settle()
  // before this can show them.
  auto allowed = [&] {
    auto scope = C1().Enter();
    return Mine1().LocalInputAllowed();
  };
  EXPECT_FALSE(allowed());  // Waiting
  match.SetPhase(RoundState::Playing);
  match.Settle();
  EXPECT_TRUE(allowed());
  {
    auto scope = HostPeer().Enter();
    // The phase stays Playing here, so elimination alone must close the gate. The round reset
    // further down reopens it, again without a phase change.
    human1->ServerSyncElimination(true);
  }
  match.Settle();
  EXPECT_FALSE(allowed());
  {
    auto scope = HostPeer().Enter();
    human1->ServerResetRoundState(engine::Vec3(1, 1, 1), engine::IdentityRotation());
  }
  match.Settle();
  EXPECT_TRUE(allowed());
  match.SetPhase(RoundState::RoundOver);
  match.Settle();
  EXPECT_FALSE(allowed());
  // The bot's and the other humans' copies never take input here.
  auto scope = C1().Enter();
  EXPECT_FALSE(ParticipantMatch::On(C1(), *bot3)->LocalInputAllowed());
  EXPECT_FALSE(ParticipantMatch::On(C1(), *human2)->LocalInputAllowed());
}

TEST_F(FourSeats, HostStateReachesEveryClientAndClientsCannotWriteIt) {
  {
    auto scope = HostPeer().Enter();
    auto* spells = human1->Owner().Find<ParticipantSpellState>();
    // The values differ from one another, so a mix-up of fields would show; shield and reflection,
    // for instance, end at 40.5 and 39.25. They are also exact in binary floating point, which
    // lets the checks below compare without a tolerance.
    spells->SetShieldWithReflection(40.5, 39.25);
    spells->SetGravity(engine::Vec3(1, 0, 2), 3.5f, 41.0);
    spells->SetMeteor(engine::Vec3(-2, 0, 4), 2.5f, 42.0);
    // Health and spell state are changed on their own components and still have to reach the
    // clients. Impact is handed to the participant through ServerSyncImpact.
    human1->Owner().Find<ParticipantHealth>()->SetState(GameMode::OrvelleSurvival, 64.0f, true);
    human1->ServerSyncImpact(120.0f);
  }
  match.Settle();
  for (nettest::Peer* peer : {&C1(), &C2()}) {
    auto scope = peer->Enter();
    NetworkParticipant& p = *ParticipantMatch::On(*peer, *human1);
    // Checks both ends of the path on a client: the replicated value, and the gameplay component
    // that is filled from it.
    EXPECT_EQ(p.ReplicatedShieldExpiry(), 40.5);
    EXPECT_EQ(p.ReplicatedHealth(), 64.0f);
    EXPECT_TRUE(p.ReplicatedVoidExposed());
    auto* spells = p.Owner().Find<ParticipantSpellState>();
    EXPECT_EQ(spells->ShieldExpiresAt(), 40.5);
    EXPECT_EQ(spells->ReflectionExpiresAt(), 39.25);
    EXPECT_EQ(spells->GravityCenter(), engine::Vec3(1, 0, 2));
    EXPECT_EQ(spells->GravityRadius(), 3.5f);
    EXPECT_EQ(spells->GravityExpiresAt(), 41.0);
    EXPECT_EQ(spells->MeteorCenter(), engine::Vec3(-2, 0, 4));
    EXPECT_EQ(spells->MeteorImpactsAt(), 42.0);
    EXPECT_EQ(p.Owner().Find<ParticipantHealth>()->CurrentHealth(), 64.0f);
    EXPECT_TRUE(p.Owner().Find<ParticipantHealth>()->VoidExposed());
    EXPECT_EQ(p.Owner().Find<PlayerImpact>()->CurrentImpact(), 120.0f);
    // Every value is the host's to write.
    EXPECT_FALSE(p.networkedImpact.TrySet(0.0f));
    EXPECT_FALSE(p.networkedEliminated.TrySet(true));
    EXPECT_FALSE(p.appliedUpgradeIds.Add(netcode::Text64::From("x")));
  }
  {
    auto scope = HostPeer().Enter();
    human1->ServerSyncElimination(true);
  }
  match.Settle();
  {
    auto scope = C2().Enter();
    EXPECT_TRUE(On<PlayerElimination>(C2(), *human1)->IsEliminated());
  }
  {
    auto scope = HostPeer().Enter();
    // The reset clears the host's shield at once. The clients follow after the next Settle(), with
    // full health, zero impact, no void exposure and the elimination undone.
    human1->ServerResetRoundState(engine::Vec3(3, 1, 0), engine::IdentityRotation());
    EXPECT_EQ(human1->Owner().Find<ParticipantSpellState>()->ShieldExpiresAt(), 0.0);
  }
  match.Settle();
  auto scope = C2().Enter();
  NetworkParticipant& p = *ParticipantMatch::On(C2(), *human1);
  EXPECT_FALSE(p.Owner().Find<PlayerElimination>()->IsEliminated());
  EXPECT_EQ(p.Owner().Find<PlayerImpact>()->CurrentImpact(), 0.0f);
  EXPECT_EQ(p.ReplicatedHealth(), 100.0f);
  EXPECT_FALSE(p.ReplicatedVoidExposed());
  EXPECT_EQ(p.Owner().Find<ParticipantSpellState>()->ShieldExpiresAt(), 0.0);
}

TEST_F(FourSeats, LoadoutRequestsFromTheOwnerInWaitingAreAppliedEverywhere) {
  const PlayerLoadout wanted = OtherLoadout();
  {
    auto scope = C1().Enter();
    // No phase has been set yet, so the match is still in Waiting, where an owner may choose. The
    // same client may not choose for participant 2.
    ASSERT_TRUE(Mine1().CanSelectLoadout());
    EXPECT_FALSE(ParticipantMatch::On(C1(), *human2)->CanSelectLoadout());
    ASSERT_TRUE(Mine1().RequestLoadout(wanted));
  }
  match.Settle();
  {
    auto scope = HostPeer().Enter();
    // The replicated loadout and the SpellLoadout component are separate copies, and an accepted
    // request must update both.
    EXPECT_EQ(human1->AuthoritativeLoadout(), wanted);
    EXPECT_EQ(human1->Owner().Find<SpellLoadout>()->Choices(), wanted);
  }
  for (nettest::Peer* peer : {&C1(), &C2()}) {
    auto scope = peer->Enter();
    EXPECT_EQ(On<SpellLoadout>(*peer, *human1)->Choices(), wanted);
  }
  // Locked at the match start: the owner no longer asks, and the host refuses if asked.
  {
    auto scope = HostPeer().Enter();
    human1->ServerLockLoadout();
  }
  match.Settle();
  {
    auto scope = C1().Enter();
    EXPECT_FALSE(Mine1().CanSelectLoadout());
    EXPECT_FALSE(Mine1().RequestLoadout(OtherLoadout()));
    const auto ids = PlayerLoadout().ToBytes();
    (void)ids;
    // Invokes the call directly, past the local check that has just refused. Taking bytes 1, 2 and
    // 0 turns (c, a, b) into (a, b, c), a well-formed loadout that differs from the current one,
    // so the lock is the only reason left to refuse it.
    Mine1().SubmitLoadoutServerRpc.Invoke(1, OptionalIds(Bytes{wanted.ToBytes()[1], wanted.ToBytes()[2], wanted.ToBytes()[0]}));
  }
  match.Settle();
  auto scope = HostPeer().Enter();
  EXPECT_EQ(human1->AuthoritativeLoadout(), wanted);
  // Exactly one: RequestLoadout returned false without sending, so only the direct call reached
  // the host.
  EXPECT_EQ(human1->DroppedCalls(), 1u);
}

TEST_F(FourSeats, BadAndHostileLoadoutCallsAreDroppedAndChangeNothing) {
  const PlayerLoadout before = [&] {
    auto scope = HostPeer().Enter();
    return human1->AuthoritativeLoadout();
  }();
  const auto good = OtherLoadout().ToBytes();
  const Bytes goodIds(good.begin(), good.end());
  // The optional keeps a missing array apart from one that is present but has the wrong contents.
  struct Case {
    const char* what;
    std::int32_t claimed;
    OptionalIds ids;
  };
  // Rows after the first claim the sender's real participant id, so the array alone must cause
  // their refusal. The first row is the reverse: good ids under a wrong claim.
  const Case cases[] = {
      {"claims another participant", 2, goodIds},
      {"no array", 1, std::nullopt},
      {"two ids", 1, Bytes{goodIds[0], goodIds[1]}},
      {"four ids", 1, Bytes{goodIds[0], goodIds[1], goodIds[2], 4}},
      {"unknown ids", 1, Bytes{200, 201, 255}},
      {"the same id thrice", 1, Bytes{goodIds[0], goodIds[0], goodIds[0]}},
      {"fire orb as a secondary", 1, Bytes{1, goodIds[1], goodIds[2]}},
  };
  std::uint64_t dropped = 0;
  for (const Case& c : cases) {
    {
      auto scope = C1().Enter();
      // Invoke succeeds because client 1 owns the object and the arguments can be encoded. The
      // refusal happens later, on the host.
      ASSERT_TRUE(Mine1().SubmitLoadoutServerRpc.Invoke(c.claimed, c.ids)) << c.what;
    }
    match.Settle();
    auto scope = HostPeer().Enter();
    EXPECT_EQ(human1->AuthoritativeLoadout(), before) << c.what;
    // The host's counter adds up over the cases, so it must grow by exactly one each time. A call
    // that was never delivered, or was counted twice, would fail here.
    EXPECT_EQ(human1->DroppedCalls(), ++dropped) << c.what;
  }
  // A flag byte of 2 does not decode: the layer refuses the message before the receiver runs.
  EXPECT_FALSE(Deliver(*human1, NetworkParticipant::SubmitLoadoutId, 1, Bytes{0x02, 0x02, 0x03, good[0], good[1], good[2]}));
  // A message that ends after its first byte does not decode either.
  EXPECT_FALSE(Deliver(*human1, NetworkParticipant::SubmitLoadoutId, 1, Bytes{0x02}));
  // The layer refuses a client that does not own the object: nothing is sent.
  {
    auto scope = C2().Enter();
    EXPECT_FALSE(ParticipantMatch::On(C2(), *human1)->SubmitLoadoutServerRpc.Invoke(1, goodIds));
  }
  // In Playing the owner does not ask, and the host refuses a request that comes anyway.
  match.SetPhase(RoundState::Playing);
  match.Settle();
  {
    auto scope = C1().Enter();
    EXPECT_FALSE(Mine1().CanSelectLoadout());
    // These ids are accepted in Waiting, as the loadout test above shows, so here the phase is
    // what rules them out.
    Mine1().SubmitLoadoutServerRpc.Invoke(1, goodIds);
  }
  match.Settle();
  auto scope = HostPeer().Enter();
  EXPECT_EQ(human1->AuthoritativeLoadout(), before);
}

// Authorisation compares two things: the id the registry holds for the sender and the id of the
// object that received the call. Here client 1 still owns object 1 but is bound to id 3, so the
// two disagree.
TEST_F(FourSeats, ARegistryBindingThatDoesNotMatchTheObjectIsRefusedEvenFromItsOwner) {
  {
    auto scope = HostPeer().Enter();
    ParticipantId freed;
    ASSERT_TRUE(match.registry->TryUnbindClient(1, freed));
    // The bot's reservation has to go first, because the registry refuses to bind a client to a
    // reserved id.
    ASSERT_TRUE(match.registry->TryUnreserveBot(ParticipantId(3)));
    ASSERT_TRUE(match.registry->TryBind(1, ParticipantId(3)));
    ParticipantId bound;
    // The out parameter is written even on refusal: the registry's id for a known client, Invalid
    // for an unknown one. Callers must go by the return value, not by whether an id came back.
    EXPECT_FALSE(human1->TryAuthorizeSender(1, bound));
    EXPECT_EQ(bound, ParticipantId(3));
    EXPECT_FALSE(human1->TryAuthorizeSender(9, bound));
    EXPECT_EQ(bound, ParticipantId::Invalid());
  }
  match.SetPhase(RoundState::UpgradeSelection);
  const auto ids = OtherLoadout().ToBytes();
  {
    auto scope = C1().Enter();
    // 1 is the object's id and 3 the registry's; neither claim may pass. Two claims with two calls
    // each give the four drops counted below.
    for (std::int32_t claimed : {1, 3}) {
      EXPECT_TRUE(Mine1().SubmitLoadoutServerRpc.Invoke(claimed, Bytes(ids.begin(), ids.end())));
      EXPECT_TRUE(Mine1().SubmitUpgradeChoiceServerRpc.Invoke(claimed, 5, 0, 9));
    }
  }
  match.Settle();
  auto scope = HostPeer().Enter();
  EXPECT_EQ(human1->DroppedCalls(), 4u);
  EXPECT_TRUE(match.roundController->choices.empty());
}

TEST_F(FourSeats, WithoutItsRegistryTheHostAuthorisesNobody) {
  // The participants must not keep the registry alive: dropping the match's pointer has to be
  // enough to leave them without one. No SpawnHuman or SpawnBot may follow, since both dereference
  // this pointer.
  match.registry.reset();
  match.SetPhase(RoundState::UpgradeSelection);
  {
    auto scope = C1().Enter();
    EXPECT_TRUE(Mine1().SubmitUpgradeChoiceServerRpc.Invoke(1, 5, 0, 9));
  }
  match.Settle();
  auto scope = HostPeer().Enter();
  ParticipantId bound;
  EXPECT_FALSE(human1->TryAuthorizeSender(1, bound));
  EXPECT_EQ(human1->DroppedCalls(), 1u);
  EXPECT_TRUE(match.roundController->choices.empty());
}

// Four seats in upgrade selection, with offer 7 for round 2 published to participant 1. The
// offered upgrades are kept so that tests can compare them with what the client reads.
struct UpgradeSeats : FourSeats {
  std::vector<NetworkParticipant::Upgrade> offered;
  std::int32_t offerId = 7;
  void SetUp() override {
    // The base set-up comes first because building the offer needs human1 and its loadout.
    FourSeats::SetUp();
    auto scope = HostPeer().Enter();
    const auto pool = SpellUpgradeCatalog::Load();
    ASSERT_TRUE(pool);
    std::array<UpgradeOfferGenerator::Upgrade, 3> three{};
    // The random source returns its lower bound every time, so the same pool and loadout give the
    // same three choices on every run.
    ASSERT_TRUE(UpgradeOfferGenerator::TryBuildThreeChoices(pool->Upgrades(), human1->Owner().Find<SpellLoadout>(), three,
                                                            [](int min, int) { return min; }));
    offered.assign(three.begin(), three.end());
    match.SetPhase(RoundState::UpgradeSelection);
    NetworkUpgradeOffer offer(ParticipantId(1), offerId, 2, three);
    human1->ServerPublishUpgradeOffer(&offer);
    match.Settle();
  }
};

TEST_F(UpgradeSeats, TheOfferReachesItsOwnerAloneAndTheChoiceGoesToTheRoundController) {
  {
    auto scope = C2().Enter();
    NetworkParticipant& other = *ParticipantMatch::On(C2(), *human1);
    // On a client that does not own the participant, the offer fields keep their empty values: id
    // 0, round 0 and no upgrade text.
    EXPECT_EQ(other.CurrentUpgradeOfferId(), 0);
    EXPECT_EQ(other.CurrentUpgradeOfferRound(), 0);
    EXPECT_TRUE(other.networkedUpgradeChoice0.Value().Empty());
    std::array<NetworkParticipant::Upgrade, 3> seen{};
    std::int32_t id = -1, round = -1;
    EXPECT_FALSE(other.TryGetCurrentUpgradeOffer(seen, id, round));
  }
  auto scope = C1().Enter();
  NetworkParticipant& mine = Mine1();
  std::array<NetworkParticipant::Upgrade, 3> seen{};
  std::int32_t id = 0, round = 0;
  ASSERT_TRUE(mine.TryGetCurrentUpgradeOffer(seen, id, round));
  EXPECT_EQ(id, offerId);
  EXPECT_EQ(round, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i]->UpgradeId(), offered[i]->UpgradeId());
  // The output must have room for all three choices; a shorter one is refused rather than partly
  // filled.
  std::array<NetworkParticipant::Upgrade, 2> tooShort{};
  EXPECT_FALSE(mine.TryGetCurrentUpgradeOffer(tooShort, id, round));
  // Choice indices run from 0 to 2, so these are the nearest values outside on either side.
  for (int bad : {-1, 3}) EXPECT_FALSE(mine.ForwardUpgradeChoice(offerId, bad));
  // An offer id of 0 is what a participant without an offer reports, so it can never name a real
  // one.
  EXPECT_FALSE(mine.ForwardUpgradeChoice(0, 1));
  ASSERT_TRUE(mine.ForwardUpgradeChoice(offerId, 1));
  match.Settle();
  auto hostScope = HostPeer().Enter();
  ASSERT_EQ(match.roundController->choices.size(), 1u);
  const auto& [sender, command] = match.roundController->choices[0];
  // The sender is the participant bound to the calling client, and it must agree with the id
  // carried inside the command.
  EXPECT_EQ(sender, ParticipantId(1));
  EXPECT_EQ(command.ParticipantId, ParticipantId(1));
  EXPECT_EQ(command.OfferId, offerId);
  EXPECT_EQ(command.SelectedChoiceIndex, 1);
  // The three refused forwards above used up no sequence number: the first choice that is sent
  // carries 1.
  EXPECT_EQ(command.SequenceNumber, 1u);
  // A zero sequence or a claimed id other than the bound one is dropped.
  EXPECT_TRUE(Deliver(*human1, NetworkParticipant::SubmitUpgradeChoiceId, 1, Bytes{0x02, 0x0E, 0x00, 0x00}));
  EXPECT_TRUE(Deliver(*human1, NetworkParticipant::SubmitUpgradeChoiceId, 1, Bytes{0x04, 0x0E, 0x00, 0x05}));
  EXPECT_EQ(match.roundController->choices.size(), 1u);
}

// The host is client 0 and participant 0, so zero must pass as a real sender and not be taken for
// a missing one. No Settle() comes between the forward and the check: the choice has to be
// recorded before ForwardUpgradeChoice returns.
TEST_F(UpgradeSeats, TheHostsOwnChoiceRunsAtOnceWithSenderZero) {
  auto scope = HostPeer().Enter();
  std::array<UpgradeOfferGenerator::Upgrade, 3> three{offered[0], offered[1], offered[2]};
  NetworkUpgradeOffer offer(ParticipantId(0), 8, 2, three);
  host0->ServerPublishUpgradeOffer(&offer);
  ASSERT_TRUE(host0->ForwardUpgradeChoice(8, 2));
  ASSERT_EQ(match.roundController->choices.size(), 1u);
  EXPECT_EQ(match.roundController->choices[0].first, ParticipantId(0));
  EXPECT_EQ(match.roundController->choices[0].second.SelectedChoiceIndex, 2);
}

TEST_F(UpgradeSeats, AppliedUpgradesRebuildEveryClientsSpellLevelsAndANewMatchClearsThem) {
  const NetworkParticipant::Upgrade chosen = offered[0];
  int slot = -1;
  std::int32_t hostLevel = 0;
  {
    auto scope = HostPeer().Enter();
    auto* loadout = human1->Owner().Find<SpellLoadout>();
    // The slot is resolved on the host and reused below to read the same spell's level on each
    // client.
    slot = loadout->ResolveUpgradeSlot(chosen.get());
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(loadout->ApplyAuthorizedUpgrade(chosen.get()));  // what the authority does on the host
    hostLevel = human1->GetSpellLevel(slot);
    // Applying the upgrade changes the host's loadout; recording it is the separate step that
    // tells the clients. Both are needed, or host and client levels would drift apart.
    human1->ServerRecordAppliedUpgrade(chosen.get());
    // A null upgrade must add nothing, which the count of 1 on the clients confirms.
    human1->ServerRecordAppliedUpgrade(nullptr);
  }
  match.Settle();
  for (nettest::Peer* peer : {&C1(), &C2()}) {
    auto scope = peer->Enter();
    NetworkParticipant& p = *ParticipantMatch::On(*peer, *human1);
    ASSERT_EQ(p.appliedUpgradeIds.Count(), 1u);
    // The level is compared with the host's, read after the upgrade was applied. An untouched
    // spell has level 1, as the end of this test shows, so the check for more than 1 rules out a
    // match between two unchanged loadouts.
    EXPECT_EQ(p.GetSpellLevel(slot), hostLevel);
    EXPECT_GT(hostLevel, 1);
    EXPECT_TRUE(p.HasChosenUpgrade());
  }
  {
    auto scope = C1().Enter();
    // Offer 7 was never answered through the client, but a recorded upgrade already counts as the
    // choice, so the client refuses before sending.
    EXPECT_FALSE(Mine1().ForwardUpgradeChoice(offerId, 0));  // already chosen
  }
  {
    auto scope = HostPeer().Enter();
    // The clearing has to travel like the upgrade did: client 2 must end with an empty list, the
    // spell back at level 1 and the chosen mark gone.
    human1->ServerResetMatchProgression();
  }
  match.Settle();
  auto scope = C2().Enter();
  NetworkParticipant& p = *ParticipantMatch::On(C2(), *human1);
  EXPECT_EQ(p.appliedUpgradeIds.Count(), 0u);
  EXPECT_EQ(p.GetSpellLevel(slot), 1);
  EXPECT_FALSE(p.HasChosenUpgrade());
}

TEST_F(FourSeats, OnlyTheHostsOwnPlayerCanAskForARematch) {
  match.SetPhase(RoundState::MatchOver);
  match.Settle();
  {
    auto scope = C1().Enter();
    // True means only that the request was sent. The host drops it on arrival, since the sender is
    // a remote client, and counts one dropped call.
    EXPECT_TRUE(Mine1().RequestRematch());
  }
  match.Settle();
  {
    auto scope = HostPeer().Enter();
    EXPECT_EQ(match.roundController->restarts, 0);
    EXPECT_EQ(human1->DroppedCalls(), 1u);
    // The host's own request runs immediately, so the restart is already counted on the next line.
    EXPECT_TRUE(host0->RequestRematch());
    EXPECT_EQ(match.roundController->restarts, 1);
  }
  match.SetPhase(RoundState::Playing);
  auto scope = HostPeer().Enter();
  // Outside MatchOver even the host's player is refused.
  EXPECT_FALSE(host0->RequestRematch());
}

TEST_F(FourSeats, DespawnRemovesTheParticipantEverywhere) {
  std::uint32_t objectId = 0;
  {
    auto scope = HostPeer().Enter();
    // The id is read before the despawn, because human2 should not be used afterwards. It is also
    // all that the lookups on the clients need.
    objectId = human2->NetworkObjectId();
    human2->GetNetworkObject()->Despawn();
  }
  match.Settle();
  EXPECT_EQ(C1().M().FindSpawned(objectId), nullptr);
  EXPECT_EQ(C2().M().FindSpawned(objectId), nullptr);
}

TEST_F(FourSeats, GarbageCallsAreRefusedOrDroppedOnEveryPeerAndChangeNothing) {
  // A fixed seed makes the byte stream the same on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps by definition, so the overflow is intended. The top byte is
    // returned because the low bits of a generator of this kind repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(seed >> 24);
  };
  const PlayerLoadout before = [&] {
    auto scope = HostPeer().Enter();
    return human1->AuthoritativeLoadout();
  }();
  // The receivers run on the host's copy and on the owner's copy, so calls meant for either
  // direction get garbage, including those the peer would not normally receive.
  for (nettest::Peer* peer : {&HostPeer(), &C1()}) {
    auto scope = peer->Enter();
    NetworkParticipant& target = peer == &HostPeer() ? *human1 : Mine1();
    for (netcode::RemoteCallBase* call : target.Calls()) {
      for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 63, so empty and cut-off messages are covered as well as overlong
        // ones.
        Bytes bytes(static_cast<std::size_t>(next() % 64));
        for (auto& b : bytes) b = next();
        netcode::WireReader reader(bytes);
        // Client 2 is bound to participant 2, not to this one, so on the host even bytes that
        // happen to decode come from the wrong sender. The result is ignored because either
        // outcome is allowed.
        call->Dispatch(reader, 2);  // refused or dropped; never a crash
      }
    }
  }
  match.Settle();
  // Looks from client 2, which received no garbage itself: a change here would mean that the host
  // had altered its state and replicated it.
  auto scope = C2().Enter();
  NetworkParticipant& seen = *ParticipantMatch::On(C2(), *human1);
  EXPECT_EQ(seen.AuthoritativeLoadout(), before);
  EXPECT_EQ(seen.appliedUpgradeIds.Count(), 0u);
  EXPECT_FALSE(seen.ReplicatedEliminated());
  EXPECT_EQ(match.roundController->choices.size(), 0u);
  EXPECT_EQ(match.roundController->restarts, 0);
}

TEST_F(FourSeats, AClientRefusesLoadoutsItsCatalogDoesNotAcceptAndClampsBadNumbers) {
  const PlayerLoadout before = [&] {
    auto scope = C1().Enter();
    return On<SpellLoadout>(C1(), *human1)->Choices();
  }();
  // Two kinds of bad loadout: ids that the catalog does not know, and one known spell in all three
  // slots.
  for (const PlayerLoadout& bad : {PlayerLoadout(static_cast<SpellId>(200), static_cast<SpellId>(201), SpellId::Meteor),
                                   PlayerLoadout(SpellId::Repulse, SpellId::Repulse, SpellId::Repulse)}) {
    {
      auto scope = HostPeer().Enter();
      // Writes the network values directly, past the host's own methods, so that the client's
      // checks are what decides.
      human1->networkedLoadout = bad;
      human1->networkedSurvival = engine::Vec2(std::numeric_limits<float>::quiet_NaN(), 2.0f);
      human1->networkedImpact = std::numeric_limits<float>::infinity();
    }
    match.Settle();
    auto scope = C1().Enter();
    // The client keeps its last accepted loadout. The NaN health reads as the full 100, and the
    // infinite impact is cut to MaximumImpact.
    EXPECT_EQ(On<SpellLoadout>(C1(), *human1)->Choices(), before);
    EXPECT_EQ(On<ParticipantHealth>(C1(), *human1)->CurrentHealth(), 100.0f);
    EXPECT_EQ(On<PlayerImpact>(C1(), *human1)->CurrentImpact(), PlayerImpact::MaximumImpact);
  }
}

TEST(NetworkParticipantLossyLink, TheOwnerEndsWithTheHostsValuesAndItsChoiceArrivesOnce) {
  netcode::LinkConditions link;
  // A round trip takes about 0.2 s before jitter, so each 2 s run below leaves time for roughly
  // ten, enough for lost messages to be sent again. The default seed keeps the pattern of losses
  // the same between runs.
  link.delaySeconds = 0.1;
  link.jitterSeconds = 0.03;
  link.loss = 0.05;
  ParticipantMatch match(1, link);
  NetworkParticipant* human1 = match.SpawnHuman(1);
  ASSERT_NE(human1, nullptr);
  match.SetPhase(RoundState::UpgradeSelection);
  {
    auto scope = match.net.Host().Enter();
    // Twenty values are written with no network time between them. The client need not see each
    // one, but it must end on the last, 20.
    for (int i = 1; i <= 20; ++i) human1->ServerSyncImpact(static_cast<float>(i));
    human1->ServerSetActiveInRound(false);
    const auto pool = SpellUpgradeCatalog::Load();
    std::array<UpgradeOfferGenerator::Upgrade, 3> three{pool->Upgrades()[0], pool->Upgrades()[1], pool->Upgrades()[2]};
    NetworkUpgradeOffer offer(ParticipantId(1), 11, 3, three);
    human1->ServerPublishUpgradeOffer(&offer);
  }
  match.net.RunFor(2.0);
  {
    auto scope = match.net.Client(0).Enter();
    NetworkParticipant* mine = ParticipantMatch::On(match.net.Client(0), *human1);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->ReplicatedImpact(), 20.0f);
    EXPECT_FALSE(mine->IsActiveInRound());
    EXPECT_EQ(mine->Owner().Name(), "Player 2");
    EXPECT_EQ(mine->CurrentUpgradeOfferId(), 11);
    ASSERT_TRUE(mine->ForwardUpgradeChoice(11, 0));
  }
  match.net.RunFor(2.0);
  // Exactly one: the choice must survive the losses, and a repeated transmission must not hand it
  // to the controller twice.
  EXPECT_EQ(match.roundController->choices.size(), 1u);
}

}  // namespace
}  // namespace game::test
