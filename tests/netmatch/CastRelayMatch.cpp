/*
 * Builds the in-memory match that the cast relay tests run on and records what each world
 * presents. Every peer registers the same two object templates, while the authority, gate and hub
 * are created on the host alone. Work starts in the constructor, goes on through the spawn calls
 * and ends in StartPlaying, which hands the authority only the participants spawned by then. Code
 * that touches a peer's world first enters that peer's scope, and the phase and round setters
 * leave it again before they run the network.
 */
#include "tests/netmatch/CastRelayMatch.h"

#include <stdexcept>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/KnockbackFeedback.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/spells/AreaSpellExecutor.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"

namespace game::test {

namespace {
// Registered on every peer, so the host's object and its client copies carry the same components.
// NetworkParticipant goes on last, when the components above and the visual child already exist.
engine::Entity* BuildParticipant(engine::Scene& scene, engine::Transform* parent) {
  engine::Entity& go = scene.CreateEntity("Participant", parent);
  go.Add<netcode::NetworkObject>();
  go.Add<ParticipantIdentity>();
  auto& body = go.Add<engine::Rigidbody>();
  body.FreezeRotation(true);
  auto& capsule = go.Add<engine::CapsuleCollider>();
  capsule.radius = 0.5f;
  capsule.height = 2.0f;
  go.Add<ParticipantCommandSource>();
  go.Add<PlayerMovement>();
  go.Add<SpellLoadout>();
  go.Add<SpellCaster>();
  go.Add<ParticipantSpellState>();
  auto projectile = std::make_shared<ProjectileTemplate>();
  projectile->name = "Projectile";
  projectile->colliderRadius = 0.3f;
  // The lambda captures the local by reference, so it has to run before this function returns.
  go.AddWith<ProjectileSpellExecutor>([&](ProjectileSpellExecutor& e) { e.Configure(projectile); });
  go.Add<AreaSpellExecutor>();
  go.Add<MovementSpellExecutor>();
  go.Add<ParticipantHealth>();
  go.Add<PlayerImpact>();
  go.Add<KnockbackReceiver>();
  go.Add<KnockbackFeedback>();
  go.Add<PlayerElimination>();
  go.Add<netcode::NetworkTransform>();
  auto& keyboard = go.Add<PlayerInputController>();
  auto& touch = go.Add<MobileInputController>();
  go.AddWith<InputModeController>([&](InputModeController& m) { m.Configure(&keyboard, &touch, nullptr); });
  // The animation sits on a child, not on the participant itself, which is why AnticipatedCast
  // searches the children for it.
  engine::Entity& visual = scene.CreateEntity("VisualRoot", &go.GetTransform());
  visual.Add<DuelistAnimation>();
  go.Add<NetworkParticipant>();
  return &go;
}

engine::Entity* BuildHub(engine::Scene& scene, engine::Transform* parent) {
  engine::Entity& go = scene.CreateEntity("Hub", parent);
  go.Add<netcode::NetworkObject>();
  go.Add<NetworkMatchHub>();
  return &go;
}

void Record(CueRecorder& r, CueCall call) { r.calls.push_back(std::move(call)); }
}  // namespace

int CueRecorder::Count(const std::string& name) const {
  int n = 0;
  // The comparison adds 0 or 1: for Repulse, Blink, Repulse, counting "Repulse" gives 2.
  for (const CueCall& c : calls) n += c.name == name;
  return n;
}

int CueRecorder::CountCue(CompetitiveSpellCue cue) const {
  int n = 0;
  // The name check is needed because a CueCall's cue defaults to ShieldActivated; without it a
  // recorded Repulse would count as a shield cue.
  for (const CueCall& c : calls) n += c.name == "CompetitiveSpell" && c.cue == cue;
  return n;
}

// Searches from the newest call back and returns null when none matches. The pointer refers into
// `calls`, so a later recorded cue or a Clear can leave it dangling.
const CueCall* CueRecorder::Last(const std::string& name) const {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

void CueRecorder::ForceOrbCast(const engine::Vec3& p, engine::Entity* c) { Record(*this, {"ForceOrbCast", 1, c, c, p}); }
void CueRecorder::AcceptedProjectileCast(std::uint8_t s, const engine::Vec3& p, engine::Entity* c) {
  Record(*this, {"AcceptedProjectileCast", s, c, c, p});
}
void CueRecorder::AnticipatedCast(std::uint8_t s, const engine::Vec3& p, engine::Entity* c) {
  Record(*this, {"AnticipatedCast", s, c, c, p});
  // The call is already recorded here, so a null caster or one without an animation still counts;
  // only the pose is skipped.
  if (auto* animation = c ? c->FindInChildren<DuelistAnimation>(true) : nullptr) {
    animation->PlayCast(static_cast<SpellId>(s));
  }
}
// The destination goes into `a` here but into `b` for Blink, so comparing the two means matching
// this `a` with that `b`.
void CueRecorder::BlinkArrival(const engine::Vec3& d, engine::Entity* c) { Record(*this, {"BlinkArrival", 3, c, c, d}); }
void CueRecorder::Blink(const engine::Vec3& o, const engine::Vec3& d, engine::Entity* c) {
  Record(*this, {"Blink", 3, c, c, o, d});
}
void CueRecorder::Repulse(const engine::Vec3& p, float r, engine::Entity* c) {
  // The fields are filled by position, so a zero `b` has to be passed to reach `value`, which
  // holds the radius.
  Record(*this, {"Repulse", 2, c, c, p, engine::Vec3(0.0f), r});
}
void CueRecorder::RepulseHit(engine::Entity* t, const engine::Vec3& p) { Record(*this, {"RepulseHit", 2, t, nullptr, p}); }
void CueRecorder::ProjectileHit(std::uint8_t s, const engine::Vec3& p, const engine::Vec3& d, engine::Entity* t,
                                engine::Entity* c) {
  Record(*this, {"ProjectileHit", s, t, c, p, d});
}
void CueRecorder::ForceOrbHit(const engine::Vec3& p, const engine::Vec3& d, engine::Entity* t, engine::Entity* c) {
  Record(*this, {"ForceOrbHit", 1, t, c, p, d});
}
void CueRecorder::Knockback(engine::Entity* t, const engine::Vec3& p, const engine::Vec3& d, float m, float, float,
                            float) {
  // The cue names no spell, hence -1; `value` keeps the first float and the other three are
  // dropped.
  Record(*this, {"Knockback", -1, t, nullptr, p, d, m});
}
void CueRecorder::CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity* p, const engine::Vec3& o,
                                   const engine::Vec3& d) {
  CueCall call{"CompetitiveSpell", -1, p, nullptr, o, d};
  // Set by name because `cue` comes after `value`, which stays at 0 here.
  call.cue = cue;
  Record(*this, call);
}

CastRelayMatch::CastRelayMatch(int clients) {
  net.resourcesDir = ORVELLE_TEST_RESOURCES_DIR;
  // The bound is inclusive to make room for the host: 3 clients give four peers, "host" and
  // "client1" to "client3".
  for (int i = 0; i <= clients; ++i) {
    net.AddPeer(i == 0 ? "host" : "client" + std::to_string(i), [](netcode::NetworkManager& m) {
      m.RegisterTemplate("NetworkMatchHub", BuildHub);
      m.RegisterTemplate(ParticipantTemplate, BuildParticipant);
      engine::Entity& floor = m.GetScene().CreateEntity("Floor");
      // A centre at -0.5 with a height of 1 puts the floor's top at y = 0.
      floor.GetTransform().SetPosition({0, -0.5f, 0});
      floor.Add<engine::BoxCollider>().size = {40, 1, 40};
    });
  }
  // A constructor can't return a failure, so it throws before any test can use an unconnected
  // match.
  if (!net.StartMatch(clients)) throw std::runtime_error("the match did not connect");
  for (std::size_t i = 0; i < net.PeerCount(); ++i) {
    // Peer 0 is the host and clients count from zero, so with 3 clients peer 3 is Client(2).
    nettest::Peer& peer = i == 0 ? net.Host() : net.Client(i - 1);
    auto scope = peer.Enter();
    auto& recorder = peer.M().GetScene().CreateEntity("Cues").Add<CueRecorder>();
    // Set inside the peer's own scope, so that each world's cues reach its own recorder.
    CombatFeedback::SetSink(engine::MakeRef<ICombatFeedbackSink>(&recorder));
  }
  auto scope = net.Host().Enter();
  engine::Scene& scene = net.Host().M().GetScene();
  engine::Entity& match = scene.CreateEntity("Match");
  // The scene's entity holds the authority and the gate; the match keeps plain pointers that are
  // valid only while that entity lives.
  authority = &match.Add<LocalGameplayAuthority>();
  gate = &match.Add<TestGate>();
  engine::Entity* hub = net.Host().M().Instantiate("NetworkMatchHub");
  hub->Find<netcode::NetworkObject>()->Spawn();
  hostHub = hub->Find<NetworkMatchHub>();
}

// Returns null, with no object created, when the registry refuses the binding. Identity and
// loadout are configured before the spawn; the id and the active flag are published after it.
NetworkParticipant* CastRelayMatch::SpawnHuman(netcode::ClientId client, const PlayerLoadout& loadout) {
  auto scope = net.Host().Enter();
  const ParticipantId id(static_cast<std::int32_t>(client));
  if (!registry->TryBind(client, id)) return nullptr;
  // Spawn points are 4 apart along x: ids 0 to 3 stand at -6, -2, 2 and 6.
  engine::Entity* object = net.Host().M().Instantiate(ParticipantTemplate, engine::Vec3(-6.0f + 4.0f * id.Value, 1.0f, 0.0f));
  auto* participant = object->Find<NetworkParticipant>();
  participant->ConfigureServer(id, engine::Ref<LocalGameplayAuthority>(authority), registry,
                               engine::Ref<NetworkRoundController>(), false);
  participant->ConfigureInitialLoadout(loadout);
  object->Find<netcode::NetworkObject>()->SpawnAsPlayerObject(client);
  participant->ServerPublishParticipantId();
  participant->ServerSetActiveInRound(true);
  spawned.push_back(participant);
  return participant;
}

// Follows SpawnHuman, but reserves the id instead of binding a client and spawns without a player
// owner. Ids should stay low: id 6 stands at x = 18, while id 7 would be at 22, beyond the floor's
// edge at 20.
NetworkParticipant* CastRelayMatch::SpawnBot(int idValue, const PlayerLoadout& loadout) {
  auto scope = net.Host().Enter();
  const ParticipantId id(idValue);
  if (!registry->TryReserveBot(id)) return nullptr;
  engine::Entity* object = net.Host().M().Instantiate(ParticipantTemplate, engine::Vec3(-6.0f + 4.0f * id.Value, 1.0f, 0.0f));
  auto* participant = object->Find<NetworkParticipant>();
  participant->ConfigureServer(id, engine::Ref<LocalGameplayAuthority>(authority), registry,
                               engine::Ref<NetworkRoundController>(), true);
  participant->ConfigureInitialLoadout(loadout);
  object->Find<netcode::NetworkObject>()->Spawn();
  participant->ServerPublishParticipantId();
  participant->ServerSetBot(true);
  participant->ServerSetActiveInRound(true);
  spawned.push_back(participant);
  return participant;
}

void CastRelayMatch::StartPlaying() {
  {
    auto scope = net.Host().Enter();
    std::vector<engine::Ref<PlayerElimination>> eliminations;
    // A snapshot of `spawned`: a participant added later is not in the list given to the
    // authority.
    for (NetworkParticipant* p : spawned) eliminations.emplace_back(p->Owner().Find<PlayerElimination>());
    authority->TryConfigureRules(GameMode::OrvelleSurvival);
    authority->Configure(gate, eliminations);
  }
  SetPhase(RoundState::Playing);
}

// The inner block ends the host's scope before Settle runs all peers for 0.3 s, which gives the
// change time to reach the clients before the caller goes on.
void CastRelayMatch::SetPhase(RoundState phase) {
  {
    auto scope = net.Host().Enter();
    hostHub->SetPhase(phase);
  }
  Settle();
}

void CastRelayMatch::SetRound(std::int32_t round) {
  {
    auto scope = net.Host().Enter();
    hostHub->ServerSetRound(round);
  }
  Settle();
}

CueRecorder& CastRelayMatch::Cues(nettest::Peer& peer) {
  // Dereferenced unchecked: it relies on the recorder the constructor puts in each peer's scene.
  return *peer.M().GetScene().FindFirst<CueRecorder>();
}

void CastRelayMatch::ClearCues() {
  for (std::size_t i = 0; i < net.PeerCount(); ++i) Cues(i == 0 ? net.Host() : net.Client(i - 1)).Clear();
}

// Matches copies by network object id, and returns null if the peer has no such spawned object.
// The result belongs to that peer's world, not the host's.
NetworkParticipant* CastRelayMatch::On(nettest::Peer& peer, const NetworkParticipant& hostCopy) {
  auto* object = peer.M().FindSpawned(hostCopy.NetworkObjectId());
  return object ? object->Owner().Find<NetworkParticipant>() : nullptr;
}

}  // namespace game::test
