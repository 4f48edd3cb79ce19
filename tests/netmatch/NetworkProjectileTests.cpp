// Networked projectiles across a host and three clients, a world each, over the in-memory
// network: the host's real authority and participants cast, every peer has the same walls, and
// each client's copy is compared with the host's body at the same server time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/netmatch/NetworkProjectile.h"
#include "game/netmatch/NetworkProjectileFlight.h"
#include "game/netmatch/NetworkProjectileSpawner.h"
#include "game/presentation/M25ProjectilePresentation.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "netcode/NetworkObject.h"
#include "tests/netcode/NetHarness.h"

namespace {

using namespace game;

// Counts the cues the projectiles raise on one device.
class CueCounter final : public engine::Component, public ICombatFeedbackSink {
 public:
  int bounces = 0;
  int accepted = 0;
  int splits = 0;
  int reflections = 0;
  // Registers as the feedback sink on waking. Start creates one counter in each peer's setup
  // callback, before the match begins, so it is in place for the first cast.
  void OnWake() override { CombatFeedback::SetSink(engine::MakeRef<ICombatFeedbackSink>(this)); }
  void AcceptedProjectileCast(std::uint8_t, const engine::Vec3&, engine::Entity*) override { ++accepted; }
  // Cues other than these three are dropped, so a new cue needs its own counter before a test can
  // see it.
  void CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity*, const engine::Vec3&, const engine::Vec3&) override {
    if (cue == CompetitiveSpellCue::RicochetBounce) ++bounces;
    if (cue == CompetitiveSpellCue::SplitterSplit) ++splits;
    if (cue == CompetitiveSpellCue::PerfectReflection) ++reflections;
  }
};

class OpenGate final : public engine::Component, public IMatchCommandGate {
 public:
  // Accepts commands at any time, so a cast in these tests is never turned down by the match gate.
  bool CanAcceptGameplayCommands() const override { return true; }
  // Ignores eliminations, so this gate ends no match when a participant goes down.
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult&) override {}
};

// One sample of a projectile: its server time and where it is (the host's body, a client's
// shown copy).
struct Sample {
  double t = 0;
  engine::Vec3 p{0.0f};
};

struct Track {
  // Sample times rise strictly, because Record skips a sample whose time has not advanced. The
  // binary searches in HostAt and Measure depend on that order.
  std::vector<Sample> samples;
  // Server times of the host's flight changes (spawn, bounce, reflection).
  std::vector<double> changes;
  // The first change is a cast's spawn (a shard's is its split).
  bool cast = false;
};

class ProjectileDevices : public ::testing::Test {
 protected:
  static constexpr int Clients = 3;

  nettest::NetHarness net{nettest::TransportKind::Memory};
  // Indexed like the peers, host first, so cues[c] belongs to PeerAt(c).
  std::vector<CueCounter*> cues;
  LocalGameplayAuthority* authority = nullptr;
  std::vector<PlayerElimination*> participants;
  std::shared_ptr<NetworkProjectileSpawner> spawner = std::make_shared<NetworkProjectileSpawner>();
  std::vector<SpellHitResult> hits;
  // Per peer (0 host), per network object id.
  std::vector<std::map<std::uint32_t, Track>> tracks;
  // Flight revision last recorded for each projectile on the host. A missing entry reads as 0,
  // which Record takes to mean that no change has been noted yet.
  std::map<std::uint32_t, std::uint32_t> lastRevision;
  std::uint32_t sequence = 0;
  // Like owners and kinds, this keeps its entry after the projectile has gone, so a test can ask
  // about a projectile that has already ended. It holds the highest count seen, while the other
  // two hold the latest value.
  std::vector<std::map<std::uint32_t, int>> bounceCounts;
  std::vector<std::map<std::uint32_t, int>> owners;
  std::vector<std::map<std::uint32_t, ProjectileKind>> kinds;

  // Templates and the floor are set up in each peer's callback, before StartMatch. The per-peer
  // tables then get Clients + 1 slots, slot 0 for the host. Call it first in a test: the other
  // helpers reach peers that it creates.
  void Start(const netcode::LinkConditions& link = {}) {
    net.resourcesDir = ORVELLE_TEST_RESOURCES_DIR;
    for (int i = 0; i <= Clients; ++i) {
      net.AddPeer(i == 0 ? "host" : "client" + std::to_string(i), [this](netcode::NetworkManager& m) {
        NetworkProjectileTemplateOptions options;
        options.dressed = true;
        NetworkProjectileSpawner::RegisterTemplates(m, options);
        engine::Scene& scene = m.GetScene();
        engine::Entity& floor = scene.CreateEntity("Floor");
        // Centred half a unit down with a height of 1, so the walking surface is at y = 0.
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.Add<engine::BoxCollider>().size = {60, 1, 60};
        cues.push_back(&scene.CreateEntity("Feedback").Add<CueCounter>());
      });
    }
    net.Network()->SetConditions(link, link);
    ASSERT_TRUE(net.StartMatch(Clients));
    tracks.resize(Clients + 1);
    bounceCounts.resize(Clients + 1);
    owners.resize(Clients + 1);
    kinds.resize(Clients + 1);
    net.RunFor(1.0);  // the clients' clocks settle
  }

  // Maps the test's numbering onto the harness: 0 is the host, and 1 to 3 are the harness's
  // clients 0 to 2.
  nettest::Peer& PeerAt(int i) { return i == 0 ? net.Host() : net.Client(static_cast<std::size_t>(i - 1)); }

  // The same static box (or trigger volume) on every device.
  void AddWall(const engine::Vec3& center, const engine::Vec3& size, bool trigger = false) {
    for (int i = 0; i <= Clients; ++i) {
      // Each world has to be entered before its scene is touched, and the scope closes at the end
      // of the pass, before the next peer's is opened.
      auto scope = PeerAt(i).Enter();
      engine::Entity& wall = PeerAt(i).M().GetScene().CreateEntity("Wall");
      wall.GetTransform().SetPosition(center);
      auto& box = wall.Add<engine::BoxCollider>();
      box.size = size;
      box.isTrigger = trigger;
    }
  }

  // The host's match: the authority and a participant per position (id = index), built like
  // the game's, with the network spawner on their projectile executors.
  void AddMatch(const std::vector<engine::Vec3>& positions, const PlayerLoadout& loadout) {
    // Only the host gets an authority and participants. Clients learn of a projectile purely
    // through replication.
    auto scope = net.Host().Enter();
    engine::Scene& scene = net.Host().M().GetScene();
    auto catalog = SpellCatalog::Load(net.Host().world->GetScene().GetWorld());
    auto& match = scene.CreateEntity("Match");
    auto& gate = match.Add<OpenGate>();
    authority = &match.Add<LocalGameplayAuthority>();
    authority->TryConfigureRules(GameMode::OrvelleSurvival);
    // Hits are collected in the order the authority resolves them, which the reflection test
    // relies on when it reads hits[0] and hits[1].
    authority->SpellHitResolved().Subscribe([this](const SpellHitResult& r) { hits.push_back(r); });
    for (std::size_t i = 0; i < positions.size(); ++i) {
      engine::Entity* go = nullptr;
      {
        // Holds the build scope open while the components are added, and closes it before
        // ApplyReplicatedChoices runs below, so the loadout is applied to a fully assembled
        // participant.
        engine::Scene::BuildScope build(scene);
        go = &scene.CreateEntity("Wizard" + std::to_string(i));
        go->GetTransform().SetPosition(positions[i]);
        go->Add<ParticipantIdentity>().participantId = static_cast<int>(i);
        go->Add<engine::Rigidbody>().FreezeRotation(true);
        auto& capsule = go->Add<engine::CapsuleCollider>();
        capsule.radius = 0.5f;
        capsule.height = 2.0f;
        go->Add<ParticipantCommandSource>();
        go->Add<PlayerMovement>();
        go->Add<ParticipantHealth>();
        go->Add<PlayerImpact>();
        go->Add<KnockbackReceiver>();
        go->Add<SpellLoadout>();
        go->Add<ParticipantSpellState>();
        // All the executors share this one spawner, which is also the object the tests query and
        // call directly.
        go->Add<ProjectileSpellExecutor>().Configure(nullptr, spawner);
        go->Add<SpellCaster>();
        // Pushed in creation order, so participants[i] is the one whose id is i.
        participants.push_back(&go->Add<PlayerElimination>());
      }
      go->Find<SpellLoadout>()->ApplyReplicatedChoices(loadout, *catalog);
    }
    std::vector<engine::Ref<PlayerElimination>> list(participants.begin(), participants.end());
    authority->Configure(engine::MakeRef<IMatchCommandGate>(&gate), list);
  }

  // Submits straight to the host's authority without going through a client. The sequence number
  // is shared by all casters and raised before use, so the first cast carries 1 and no number
  // repeats within a test.
  SpellCastResult Cast(int id, int slot, const engine::Vec3& aim) {
    auto scope = net.Host().Enter();
    return authority->SubmitCast(CastSpellCommand{ParticipantId(id), slot, aim, ++sequence});
  }

  // The projectiles on one device, by network object id.
  std::vector<NetworkProjectile*> Projectiles(int peer) {
    // Gathers from the peer's spawned network objects, so a projectile drops out of the list once
    // that peer has despawned it. Other networked objects are passed over.
    std::vector<NetworkProjectile*> out;
    for (netcode::NetworkObject* o : PeerAt(peer).M().SpawnedObjects()) {
      if (auto* p = o->Owner().Find<NetworkProjectile>()) out.push_back(p);
    }
    return out;
  }

  // Largest gap seen between a client's idea of server time and the host's. It is printed beside
  // the position errors to help read them, and no test asserts on it.
  double maxClockError = 0;
  // Takes one reading of every peer after a step. The host's time is read once, up front, and
  // stamps the clients' samples too, so an error in a client's clock shows up as a position gap
  // instead of being hidden by its own timestamps.
  void Record() {
    double hostTime = 0;
    {
      auto scope = net.Host().Enter();
      hostTime = net.Host().M().ServerTime();
    }
    for (int c = 1; c <= Clients; ++c) {
      auto scope = PeerAt(c).Enter();
      maxClockError = std::max(maxClockError, std::abs(PeerAt(c).M().ServerTime() - hostTime));
    }
    for (int i = 0; i <= Clients; ++i) {
      nettest::Peer& peer = PeerAt(i);
      auto scope = peer.Enter();
      const engine::Time& time = peer.world->GetTime();
      // The true server time of this instant (the worlds step together): the host's clock, less
      // on the host how far the body trails it (physics put it there at the last step).
      const double t = hostTime - (i == 0 ? time.GameTimeAsDouble() - time.FixedTime() : 0.0);
      for (NetworkProjectile* p : Projectiles(i)) {
        const std::uint32_t id = p->NetworkObjectId();
        Track& track = tracks[static_cast<std::size_t>(i)][id];
        // When a frame passes without a physics step, the host's body has not moved and its
        // computed time stays the same, so the repeat is dropped. The small tolerance absorbs
        // rounding in the subtraction.
        if (track.samples.empty() || t > track.samples.back().t + 1e-9) {
          track.samples.push_back({t, p->GetTransform().Position()});
        }
        auto& bounces = bounceCounts[static_cast<std::size_t>(i)][id];
        bounces = std::max(bounces, p->networkedBounceCount.Value());
        owners[static_cast<std::size_t>(i)][id] = p->networkedOwnerParticipantId.Value();
        kinds[static_cast<std::size_t>(i)][id] = p->networkedProjectileKind.Value();
        if (i == 0) {
          // Changes are read from the host's flight anchor alone, and stored with the anchor's own
          // server time instead of the frame in which Record noticed them.
          const NetworkFlightAnchor& anchor = p->Owner().Find<NetworkProjectileFlight>()->networkedFlight.Value();
          if (anchor.revision != lastRevision[id]) {
            // The first revision noted decides whether the track began with a cast. It has to be
            // tested before lastRevision is updated on the next line.
            if (lastRevision[id] == 0) tracks[0][id].cast = p->networkedProjectileKind.Value() != ProjectileKind::SplitterShard;
            lastRevision[id] = anchor.revision;
            tracks[0][id].changes.push_back(anchor.serverTime);
          }
        }
      }
    }
  }

  // Steps at 60 frames a second, rounding up, so 0.5 s is 30 frames. Unlike net.RunFor it records
  // after each step; whatever happens during RunFor leaves no samples, counts or owners behind.
  void Run(double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds * 60.0));
    for (int f = 0; f < frames; ++f) {
      net.Step();
      Record();
    }
  }

  // Finds the host's position at a given time by linear interpolation. With samples at 1.00 and
  // 1.02 and t = 1.005, the search lands on 1.02 and k is 0.25. Times outside the recorded span
  // return false instead of being extrapolated, and so does a track with fewer than two samples.
  static bool HostAt(const Track& host, double t, engine::Vec3& out) {
    const auto& s = host.samples;
    if (s.size() < 2 || t < s.front().t || t > s.back().t) return false;
    auto it = std::lower_bound(s.begin(), s.end(), t, [](const Sample& a, double v) { return a.t < v; });
    // Here t equals the first sample's time, so there is no earlier sample to interpolate from.
    if (it == s.begin()) {
      out = it->p;
      return true;
    }
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    const double k = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0.0;
    out = a.p + (b.p - a.p) * static_cast<float>(k);
    return true;
  }

  struct Errors {
    double between = 0;  // largest gap away from changes
    double settled = 0;  // largest gap 0.2 s after a bounce, reflection or split
    double cast = 0;     // largest gap 0.2 s after a cast's spawn (its first catch-up)
    int betweenSamples = 0;
    int settledSamples = 0;
  };

  // Compares every client copy with the host's body at the same server time.
  Errors Measure() {
    Errors e;
    // Driven by the host's projectiles. One that a client never showed is skipped here and adds no
    // error, so tests that need it seen must check that separately.
    for (const auto& [id, host] : tracks[0]) {
      for (int c = 1; c <= Clients; ++c) {
        auto found = tracks[static_cast<std::size_t>(c)].find(id);
        if (found == tracks[static_cast<std::size_t>(c)].end()) continue;
        const Track& client = found->second;
        for (const Sample& s : client.samples) {
          bool nearChange = false;
          // Leaves out the stretch around each change: for one at 1.000 s, samples from 0.979 to
          // 1.200 are ignored. The part before it matters because interpolating between host
          // samples on either side of a bounce cuts the corner.
          for (double change : host.changes) nearChange = nearChange || (s.t >= change - 0.021 && s.t <= change + 0.2 + 1e-6);
          engine::Vec3 h;
          if (nearChange || !HostAt(host, s.t, h)) continue;
          e.between = std::max(e.between, static_cast<double>(engine::Magnitude(s.p - h)));
          ++e.betweenSamples;
        }
        for (std::size_t k = 0; k < host.changes.size(); ++k) {
          const double at = host.changes[k] + 0.2;
          // A later change within the 0.2 s is measured for itself.
          if (k + 1 < host.changes.size() && host.changes[k + 1] <= at) continue;
          // Takes the first client sample at or after the mark and compares it at its own time,
          // not at the mark, so frame spacing adds no error. A copy that ended before then gives
          // no measurement.
          auto it = std::lower_bound(client.samples.begin(), client.samples.end(), at,
                                     [](const Sample& a, double v) { return a.t < v; });
          engine::Vec3 h;
          if (it == client.samples.end() || !HostAt(host, it->t, h)) continue;
          const double gap = engine::Magnitude(it->p - h);
          // The catch-up after a cast is kept apart from the other changes. A shard's first change
          // is not a cast, so it counts towards settled.
          if (k == 0 && host.cast) {
            e.cast = std::max(e.cast, gap);
            continue;
          }
          e.settled = std::max(e.settled, gap);
          ++e.settledSamples;
        }
      }
    }
    return e;
  }

  // Prints the figures, then holds both kinds of gap under half a unit. The sample counts are
  // checked first because the maxima start at 0 and would pass with nothing measured. The gap
  // after a cast is printed without a limit.
  void ExpectFollowed(const char* what) {
    const Errors e = Measure();
    std::printf("[ projectile ] %s: between changes max %.3f units (%d samples); 0.2 s after a bounce, reflection "
                "or split max %.3f (%d); 0.2 s after the cast %.3f\n",
                what, e.between, e.betweenSamples, e.settled, e.settledSamples, e.cast);
    std::printf("[ projectile ] largest client clock error %.1f ms\n", maxClockError * 1000.0);
    EXPECT_GT(e.betweenSamples, 0);
    EXPECT_GT(e.settledSamples, 0);
    EXPECT_LT(e.between, 0.5) << what;
    EXPECT_LT(e.settled, 0.5) << what;
  }

  // Each delay is 100 ms with 30 ms of jitter, the figures quoted in the labels passed to
  // ExpectFollowed.
  static netcode::LinkConditions Lagged() {
    netcode::LinkConditions link;
    link.delaySeconds = 0.1;
    link.jitterSeconds = 0.03;
    return link;
  }

  // The count is read with the peer's world entered, so it answers for that device.
  int ActiveOn(int peer) {
    auto scope = PeerAt(peer).Enter();
    return NetworkProjectile::ActiveCount();
  }
};

// These fill slots 1 to 3: slot 1 casts the ricochet orb and slot 2 the splitter. Slot 0 lies
// outside the loadout and casts the fire orb.
const PlayerLoadout Attack(SpellId::RicochetOrb, SpellId::Splitter, SpellId::Repulse);

// The walls are one unit thick and centred at x = 4.5 and -4.5, so the inner faces are at 4 and -4
// with the caster midway. The orb bounces off the first two walls it meets and ends at the third.
TEST_F(ProjectileDevices, ARicochetOrbsBouncesReachEveryClientWithTheirCueAndItsCopyKeepsUp) {
  Start(Lagged());
  // A corridor along x; the others stand well away from it.
  AddWall({4.5f, 1, -2}, {1, 4, 6});
  AddWall({-4.5f, 1, -2}, {1, 4, 6});
  AddMatch({{0, 1, -2}, {0, 1, 12}, {6, 1, 12}, {-6, 1, 12}}, Attack);
  // Lets the new participants settle before the cast. RunFor is enough here because there is no
  // projectile to record yet.
  net.RunFor(0.3);
  ASSERT_TRUE(Cast(0, 1, {1, 0, 0}).Accepted);
  Run(2.0);

  for (int c = 0; c <= Clients; ++c) {
    // Exactly one projectile id was ever seen on this peer. This must hold before begin() is read
    // on the next line.
    ASSERT_EQ(bounceCounts[static_cast<std::size_t>(c)].size(), 1u) << "peer " << c;
    EXPECT_EQ(bounceCounts[static_cast<std::size_t>(c)].begin()->second, 2) << "peer " << c;
    EXPECT_EQ(cues[static_cast<std::size_t>(c)]->bounces, 2) << "one cue per bounce, peer " << c;
    EXPECT_TRUE(Projectiles(c).empty()) << "ended at the third wall, peer " << c;
    EXPECT_EQ(ActiveOn(c), 0);
  }
  // The host's flight changes must agree with the replicated bounce count: one for the spawn and
  // one for each of the two bounces. The end at the third wall adds none.
  EXPECT_EQ(tracks[0].begin()->second.changes.size(), 3u) << "spawn and two bounces";
  ExpectFollowed("ricochet orb, 100 +- 30 ms");
  {
    auto scope = net.Host().Enter();
    EXPECT_EQ(authority->CountProjectiles(ProjectileKind::Standard), 0) << "the ledger entry was released";
  }
}

// Covers both ways of splitting in turn. The pillar's near edge in z is at -2.1 and the orb's
// centre flies along z = -2, so it is the orb's width that touches. The second cast has nothing in
// its way.
TEST_F(ProjectileDevices, ASplitterSplitsAtAWallAndAtItsLifetimesEndIntoShardsEveryClientSees) {
  Start(Lagged());
  // A pillar it grazes: the shards that fan out past it fly on, those sent into it end at once.
  AddWall({3.5f, 1, -2.4f}, {0.6f, 4, 0.6f});
  AddMatch({{0, 1, -2}, {0, 1, 12}, {6, 1, 12}, {-6, 1, 12}}, Attack);
  net.RunFor(0.3);
  // The host's shards that flew at least 0.1 s; a client must have shown every one of them.
  auto flyingShards = [&] {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, kind] : kinds[0]) {
      const auto& samples = tracks[0][id].samples;
      // Judged on recorded samples, so a shard that ended on the pillar at once is left out: a
      // client need not have shown it.
      if (kind == ProjectileKind::SplitterShard && samples.size() > 1 && samples.back().t - samples.front().t >= 0.1) {
        ids.push_back(id);
      }
    }
    return ids;
  };
  // Looks the ids up in the recorded kinds and not in the live lists, since the shards may have
  // ended by the time this runs.
  auto expectEveryClientSaw = [&](const std::vector<std::uint32_t>& ids, const char* when) {
    for (int c = 1; c <= Clients; ++c) {
      for (std::uint32_t id : ids) {
        const auto& seen = kinds[static_cast<std::size_t>(c)];
        const auto found = seen.find(id);
        EXPECT_TRUE(found != seen.end() && found->second == ProjectileKind::SplitterShard)
            << when << ": shard " << id << " on client " << c;
      }
    }
  };

  ASSERT_TRUE(Cast(0, 2, {1, 0, 0}).Accepted);
  Run(0.1);
  EXPECT_EQ(cues[0]->splits, 0);
  Run(0.2);
  EXPECT_EQ(cues[0]->splits, 1) << "the pillar split it, well before its lifetime's end";
  // Long enough for the shards to finish, so wallShards is final before the second cast. Tracks
  // are never erased, so later calls to flyingShards include these again.
  Run(0.9);
  const std::vector<std::uint32_t> wallShards = flyingShards();
  ASSERT_GE(wallShards.size(), 2u);
  expectEveryClientSaw(wallShards, "split at the pillar");
  for (int c = 0; c <= Clients; ++c) EXPECT_TRUE(Projectiles(c).empty()) << "peer " << c;

  // Into the open (another wizard, the first one's splitter cools down): its lifetime ends and
  // it splits where it is.
  ASSERT_TRUE(Cast(1, 2, {0, 0, 1}).Accepted);
  Run(0.3);
  // The count is cumulative, so an unchanged size means the second splitter has produced no shard
  // so far.
  EXPECT_EQ(flyingShards().size(), wallShards.size()) << "not split yet";
  Run(1.0);
  EXPECT_EQ(cues[0]->splits, 2);
  const std::vector<std::uint32_t> allShards = flyingShards();
  // The pillar can swallow shards from the first split, but in the open none is lost early, hence
  // at least three more on top of the earlier total.
  EXPECT_GE(allShards.size(), wallShards.size() + 3) << "all of them fly in the open";
  expectEveryClientSaw(allShards, "split at its lifetime's end");
  for (int c = 0; c <= Clients; ++c) {
    EXPECT_TRUE(Projectiles(c).empty()) << "shards end too, peer " << c;
    EXPECT_EQ(ActiveOn(c), 0);
  }
  ExpectFollowed("splitter and shards, 100 +- 30 ms");
}

// The two wizards face each other along x, eight units apart, with the others well off the line.
// The orb flies to participant 1, is reflected, and returns to participant 0 under its new owner.
TEST_F(ProjectileDevices, AShieldReflectionReownsTheOrbOnEveryClientAndItHitsItsFirstCaster) {
  Start(Lagged());
  AddMatch({{-4, 1, 0}, {4, 1, 0}, {0, 1, 12}, {6, 1, 12}}, Attack);
  net.RunFor(0.3);
  {
    auto scope = net.Host().Enter();
    // The shield's two end times are absolute server times, so the host's clock is read first.
    // Three seconds outlasts the 1.2 s run, and setting the state directly spares the test a
    // shield cast.
    const double now = net.Host().M().ServerTime();
    participants[1]->Find<ParticipantSpellState>()->SetShieldWithReflection(now + 3.0, now + 3.0);
  }
  ASSERT_TRUE(Cast(0, 0, {1, 0, 0}).Accepted);
  Run(1.2);

  // Both hits are needed before indexing: the first is the reflection itself, the second the
  // strike on the original caster.
  ASSERT_GE(hits.size(), 2u);
  EXPECT_TRUE(hits[0].Reflected);
  EXPECT_EQ(hits[0].SourceParticipantId, ParticipantId(1)) << "the reflector owns it now";
  EXPECT_EQ(hits[1].SourceParticipantId, ParticipantId(1));
  EXPECT_EQ(hits[1].TargetParticipantId, ParticipantId(0)) << "and it hit its first caster";
  EXPECT_TRUE(hits[1].Accepted);
  for (int c = 0; c <= Clients; ++c) {
    // One id per peer shows that the same projectile changed hands, and was not replaced by a new
    // one.
    ASSERT_EQ(owners[static_cast<std::size_t>(c)].size(), 1u);
    EXPECT_EQ(owners[static_cast<std::size_t>(c)].begin()->second, 1) << "re-owned on peer " << c;
    EXPECT_TRUE(Projectiles(c).empty()) << "peer " << c;
  }
  EXPECT_EQ(tracks[0].begin()->second.changes.size(), 2u) << "spawn and reflection";
  ExpectFollowed("shield reflection, 100 +- 30 ms");
}

// Clears a splitter in flight, then makes its lifetime calls by hand in the moment between being
// cleared and being gone. Neither call may produce shards or upset the authority's ledger.
TEST_F(ProjectileDevices, ASplitterClearedByARoundChangeNeverSplitsWhenItsLifetimeEnds) {
  Start();
  AddMatch({{0, 1, -2}, {0, 1, 12}, {6, 1, 12}, {-6, 1, 12}}, Attack);
  net.RunFor(0.3);
  ASSERT_TRUE(Cast(0, 2, {0, 0, -1}).Accepted);
  Run(0.1);
  // A Ref and not a raw pointer, because it turns false once its target is destroyed. That is how
  // the test can tell that destruction is still pending.
  engine::Ref<NetworkProjectile> splitter;
  {
    auto scope = net.Host().Enter();
    ASSERT_EQ(Projectiles(0).size(), 1u);
    splitter = Projectiles(0).front();
    NetworkProjectile::DestroyAllActiveNetworked();
    // Clearing takes effect on the active count at once, although the object itself still exists
    // at this point.
    EXPECT_EQ(NetworkProjectile::ActiveCount(), 0);
    ASSERT_TRUE(splitter) << "its destruction is still pending";
    EXPECT_TRUE(splitter->HasHit()) << "cleared counts as hit";
    // The lifetime's call arriving now must not split into the next round.
    splitter->ServerSplitFromLifetime();
    splitter->ServerDespawnFromLifetime();
  }
  Run(1.0);
  for (int c = 0; c <= Clients; ++c) {
    // The splitter is the only id that may have been recorded. A second one on any peer would be a
    // shard.
    EXPECT_TRUE(kinds[static_cast<std::size_t>(c)].size() <= 1u) << "no shard ever, peer " << c;
    EXPECT_TRUE(Projectiles(c).empty()) << "peer " << c;
    EXPECT_EQ(cues[static_cast<std::size_t>(c)]->splits, 0) << "peer " << c;
  }
  {
    auto scope = net.Host().Enter();
    // Counting both kinds catches an entry leaked by the cleared splitter as well as one reserved
    // for shards that never flew.
    EXPECT_EQ(authority->CountProjectiles(ProjectileKind::SplitterMain), 0) << "its entry was released";
    EXPECT_EQ(authority->CountProjectiles(ProjectileKind::SplitterShard), 0);
  }
}

// Writes out-of-table values into a live projectile on the host and checks that clients keep the
// raw bytes and still build a visible shape for them.
TEST_F(ProjectileDevices, UnknownSpellAndKindBytesFromTheHostAreShownWithTheNeutralLook) {
  Start();
  AddMatch({{0, 1, -2}, {0, 1, 12}, {6, 1, 12}, {-6, 1, 12}}, Attack);
  net.RunFor(0.3);
  ASSERT_TRUE(Cast(0, 0, {0, 0, -1}).Accepted);
  Run(0.05);
  // Equal pairs come first, then mixed ones, so spell and kind are also seen disagreeing with each
  // other.
  const std::uint8_t bytes[][2] = {{12, 12}, {255, 255}, {12, 255}, {255, 12}};
  for (const auto& pair : bytes) {
    {
      auto scope = net.Host().Enter();
      ASSERT_EQ(Projectiles(0).size(), 1u);
      NetworkProjectile* p = Projectiles(0).front();
      p->networkedSpellId = static_cast<SpellId>(pair[0]);
      p->networkedProjectileKind = static_cast<ProjectileKind>(pair[1]);
      // Raises the count along with each pair, so every client should cue one bounce per pair.
      // That makes the four expected at the end, and shows that an unknown look doesn't stop the
      // cue.
      p->networkedBounceCount = p->networkedBounceCount.Value() + 1;
    }
    // Three frames for the new values to arrive. With four pairs and the first wait, the orb has
    // to stay alive for about 0.25 s.
    Run(0.05);
    for (int c = 1; c <= Clients; ++c) {
      auto scope = PeerAt(c).Enter();
      ASSERT_EQ(Projectiles(c).size(), 1u) << "client " << c;
      NetworkProjectile* copy = Projectiles(c).front();
      EXPECT_EQ(static_cast<int>(copy->StableSpellId()), pair[0]);
      const auto* look = copy->Owner().Find<M25ProjectilePresentation>();
      ASSERT_NE(look, nullptr);
      EXPECT_EQ(static_cast<int>(look->Kind()), pair[1]);
      EXPECT_NE(look->Silhouette(), nullptr) << "the neutral gate rings";
    }
  }
  for (int c = 1; c <= Clients; ++c) EXPECT_EQ(cues[static_cast<std::size_t>(c)]->bounces, 4);
}

// Checks the split of roles: the host's body is moved by physics and can collide, while a client's
// copy does neither and just follows.
TEST_F(ProjectileDevices, ClientCopiesAreKinematicWithTheColliderOffAndSpawnsAppliesOnlyOnTheHost) {
  Start();
  AddMatch({{0, 1, -2}, {0, 1, 12}, {6, 1, 12}, {-6, 1, 12}}, Attack);
  {
    auto scope = net.Client(0).Enter();
    // The same spawner object gives a different answer on the host below, so the result depends on
    // which peer's world is entered.
    EXPECT_FALSE(spawner->Applies()) << "a client flies nothing of its own";
  }
  {
    auto scope = net.Host().Enter();
    EXPECT_TRUE(spawner->Applies());
  }
  net.RunFor(0.3);
  ASSERT_TRUE(Cast(0, 0, {0, 0, -1}).Accepted);
  Run(0.1);
  {
    auto scope = net.Host().Enter();
    ASSERT_EQ(Projectiles(0).size(), 1u);
    NetworkProjectile* p = Projectiles(0).front();
    EXPECT_FALSE(p->Owner().Find<engine::Rigidbody>()->isKinematic);
    EXPECT_TRUE(p->Owner().Find<engine::Collider>()->Enabled());
    EXPECT_EQ(cues[0]->accepted, 1) << "the accepted cast is presented once";
    EXPECT_EQ(p->CurrentOwner(), ParticipantId(0));
  }
  // Refs to the copies' entities, kept across the despawn so the last check can see them turn
  // false.
  std::vector<engine::Ref<engine::Entity>> copies;
  for (int c = 1; c <= Clients; ++c) {
    auto scope = PeerAt(c).Enter();
    ASSERT_EQ(Projectiles(c).size(), 1u);
    NetworkProjectile* copy = Projectiles(c).front();
    copies.emplace_back(&copy->Owner());
    EXPECT_TRUE(copy->Owner().Find<engine::Rigidbody>()->isKinematic);
    EXPECT_FALSE(copy->Owner().Find<engine::Collider>()->Enabled());
    EXPECT_EQ(copy->OwnerParticipantId(), ParticipantId(0));
    EXPECT_EQ(copy->StableSpellId(), SpellId::FireOrb);
    EXPECT_EQ(NetworkProjectile::ActiveCount(), 1);
  }
  Run(1.2);
  for (int c = 0; c <= Clients; ++c) EXPECT_TRUE(Projectiles(c).empty()) << "its lifetime ended, peer " << c;
  for (const auto& copy : copies) EXPECT_FALSE(copy) << "the host's despawn took the copy and its look with it";
}

// The volume covers x from -10 to 10 and z from -6.5 to -5.5, so both orbs, cast along -z from x =
// -3 and x = 3, must pass through it.
TEST_F(ProjectileDevices, ATriggerVolumeEndsAFireOrbWhileARicochetOrbCrossesIt) {
  Start();
  AddWall({0, 1, -6}, {20, 4, 1}, true);
  AddMatch({{-3, 1, 0}, {3, 1, 0}, {0, 1, 12}, {6, 1, 12}}, Attack);
  net.RunFor(0.3);
  ASSERT_TRUE(Cast(0, 0, {0, 0, -1}).Accepted);
  ASSERT_TRUE(Cast(1, 1, {0, 0, -1}).Accepted);
  Run(0.5);
  auto spells = [&](int peer) {
    std::vector<SpellId> out;
    auto scope = PeerAt(peer).Enter();
    for (NetworkProjectile* p : Projectiles(peer)) out.push_back(p->StableSpellId());
    return out;
  };
  for (int c = 0; c <= Clients; ++c) {
    // Comparing the whole list checks two things at once: the ricochet orb is still flying and
    // nothing else is.
    EXPECT_EQ(spells(c), std::vector<SpellId>{SpellId::RicochetOrb}) << "the fire orb ended in the volume, peer " << c;
  }
  EXPECT_EQ(cues[0]->bounces, 0) << "a trigger is never bounced off";
}

// Hands the spawner a record of its own making, without a cast. Its direction is straight up, so
// nothing remains of it along the ground.
TEST_F(ProjectileDevices, ARecordWithNoGroundDirectionDespawnsAtOnceAndReleasesItsEntry) {
  Start();
  AddMatch({{0, 1, -2}, {0, 1, 12}, {6, 1, 12}, {-6, 1, 12}}, Attack);
  net.RunFor(0.3);
  {
    auto scope = net.Host().Enter();
    ProjectileSpawnResult spawn;
    spawn.ProjectileId = 77;
    spawn.OwnerParticipantId = ParticipantId(0);
    spawn.SpellId = "force_orb";
    spawn.Position = {0, 1.5f, 0};
    spawn.Direction = {0, 1, 0};
    spawn.Speed = 10.0f;
    spawn.Lifetime = 1.0f;
    SpellCastContext context;
    context.Authority = engine::MakeRef<IGameplayAuthority>(authority);
    // Success here means the spawner took the record on, not that something is flying. The checks
    // that follow, in the same scope and without a step, show that it ended within the call.
    EXPECT_TRUE(spawner->TrySpawn(spawn, context)) << "spawned, so the projectile owns the entry";
    EXPECT_EQ(NetworkProjectile::ActiveCount(), 0) << "straight up is no flight";
    EXPECT_TRUE(Projectiles(0).empty());
  }
  // Gives the network time to deliver anything the host might have sent, so an empty client list
  // means more than that nothing has arrived yet.
  Run(0.5);
  for (int c = 1; c <= Clients; ++c) EXPECT_TRUE(Projectiles(c).empty());
}

// A value in range is kept, so 0.18 stays 0.18. Values below 0.05 rise to it, so 0 and -1 both
// give 0.05, and 0.5 drops to 0.35. NaN needs its own row because it fails every ordered
// comparison; it must come out as 0.18.
TEST(NetworkProjectileVisuals, TheTrailDurationIsClamped) {
  engine::World world;
  engine::World::Scope scope(world);
  auto& go = world.GetScene().CreateEntity("Projectile");
  auto& projectile = go.Add<NetworkProjectile>();
  const float rows[][2] = {{0.18f, 0.18f}, {0.0f, 0.05f}, {-1.0f, 0.05f}, {0.5f, 0.35f}, {NAN, 0.18f}};
  for (const auto& row : rows) {
    projectile.ConfigureVisuals(nullptr, row[0]);
    EXPECT_FLOAT_EQ(projectile.TrailDuration(), row[1]) << row[0];
  }
}

}  // namespace
