/*
 * Runs spell casts, projectiles and hits on a small physics world without the real match rules.
 * CastWorld owns the engine and puts a recording feedback sink and a fake authority on one hub
 * entity; bodies and casters added to it are registered with that authority. Executors and
 * projectiles call the authority, which answers from its scripted fields and a ledger of live
 * projectiles and keeps what it was asked. A test sets the script, steps the clock and then reads
 * the records.
 */
#pragma once
// Shared pieces of the cast-path tests: a world with a manual clock and real physics, spell
// definitions with chosen values, participant objects built like the game's (identity, body,
// loadout, caster, executors), a recording feedback sink and a scriptable authority that stands
// in for the simulating one.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/spells/AreaSpellDefinition.h"
#include "game/spells/AreaSpellExecutor.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/ISpellAuthority.h"
#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/Projectile.h"
#include "game/spells/ProjectileSpellDefinition.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLegacyIds.h"
#include "game/spells/SpellLoadout.h"

namespace casttest {

using namespace game;

// The id is stored in its legacy string form, which the fake authority parses back when it creates
// a projectile. Fields not set here keep their defaults.
inline SpellDefinitionFields Common(SpellId id, float cooldown = 1.0f) {
  SpellDefinitionFields fields;
  fields.spellId = std::string(LegacySpellId(id));
  fields.displayName = ToString(id);
  fields.cooldown = cooldown;
  return fields;
}

inline std::shared_ptr<const SpellDefinition> FireOrb(ProjectileSpellFields own = {}, float cooldown = 1.0f) {
  return std::make_shared<ProjectileSpellDefinition>(Common(SpellId::FireOrb, cooldown), own);
}
inline std::shared_ptr<const SpellDefinition> Repulse(AreaSpellFields own = {}) {
  return std::make_shared<AreaSpellDefinition>(Common(SpellId::Repulse), own);
}
inline std::shared_ptr<const SpellDefinition> Blink() {
  return std::make_shared<MovementSpellDefinition>(Common(SpellId::Blink));
}
inline std::shared_ptr<const SpellDefinition> Competitive(SpellId id) {
  return std::make_shared<CompetitiveSpellDefinition>(Common(id));
}
// The id must be one that CompetitiveSpellDefinition or ExpansionSpellDefinition respectively can
// describe; neither helper checks it.
inline std::shared_ptr<const SpellDefinition> Expansion(SpellId id, ExpansionSpellFields own = {}) {
  return std::make_shared<ExpansionSpellDefinition>(Common(id), own);
}

// Records the cues the cast path raises.
class RecordingFeedback : public engine::Component, public ICombatFeedbackSink {
 public:
  struct Cue {
    std::string name;
    // What position and other hold depends on the cue: a projectile hit stores its direction in
    // other, a bounce its second vector, and a plain cast leaves other at zero.
    engine::Vec3 position{0.0f};
    engine::Vec3 other{0.0f};
    engine::Entity* object = nullptr;
  };
  std::vector<Cue> cues;

  // Becomes the global sink on waking, so code under test reaches it through CombatFeedback
  // without a reference to this object.
  void OnWake() override { CombatFeedback::SetSink(engine::MakeRef<ICombatFeedbackSink>(this)); }
  void AcceptedProjectileCast(std::uint8_t, const engine::Vec3& p, engine::Entity* c) override {
    cues.push_back({"AcceptedProjectileCast", p, {}, c});
  }
  void Repulse(const engine::Vec3& p, float radius, engine::Entity* c) override {
    // The radius is copied into all three components of other, so a radius of 4 reads back as (4,
    // 4, 4) and a test can check any one of them.
    cues.push_back({"Repulse", p, engine::Vec3(radius), c});
  }
  void RepulseHit(engine::Entity* target, const engine::Vec3& p) override { cues.push_back({"RepulseHit", p, {}, target}); }
  void ProjectileHit(std::uint8_t, const engine::Vec3& p, const engine::Vec3& d, engine::Entity* target,
                     engine::Entity*) override {
    cues.push_back({"ProjectileHit", p, d, target});
  }
  void CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity* o, const engine::Vec3& a,
                        const engine::Vec3& b) override {
    // Other competitive cues are dropped, so an empty list does not prove that none was raised.
    if (cue == CompetitiveSpellCue::RicochetBounce) cues.push_back({"RicochetBounce", a, b, o});
  }
  // Compares whole names, case included; a misspelt name gives 0 rather than an error, which
  // matters when a test expects no cue.
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : cues) n += c.name == name ? 1 : 0;
    return n;
  }
};

// Stands in for the simulating authority: keeps a small ledger, answers hits as scripted and
// records every call.
class FakeAuthority : public engine::Component, public IGameplayAuthority, public ISpellAuthority {
 public:
  // ---- scripting
  bool acceptSpawns = true;
  // Called after the request has been recorded, so inside the function hits.back() is the request
  // being answered.
  std::function<SpellHitResult(const SpellHitRequest&)> hitResponse;  // default: accepted
  // Change this to act as if the ledger had been reset: projectiles launched under the old number
  // can then no longer release entries through the generation check.
  std::uint64_t generation = 1;
  int shardsPerSplit = 3;
  // AddBody fills this. Bodies without an identity share whatever negative id they were given, so
  // a second one with the same id replaces the first.
  std::map<int, engine::Ref<engine::Entity>> participantObjects;

  // ---- records
  std::vector<ProjectileSpawnRequest> spawnRequests;
  std::vector<SpellHitRequest> hits;
  std::vector<std::int64_t> released;
  std::vector<std::pair<std::int64_t, std::uint64_t>> generationReleases;
  // One entry for each accepted trajectory update, including those that only turn the projectile
  // without adding a bounce.
  std::vector<std::int64_t> bounces;
  struct Split {
    std::int64_t parent;
    engine::Vec3 position;
    engine::Vec3 forward;
  };
  std::vector<Split> splits;
  std::map<std::int64_t, ProjectileSpawnResult> ledger;
  std::int64_t nextProjectileId = 1;

  // A ledger entry as the real authority would issue it.
  ProjectileSpawnResult Issue(SpellId spell, ParticipantId owner, const engine::Vec3& position,
                              const engine::Vec3& direction, float speed, float lifetime,
                              ProjectileKind kind = ProjectileKind::Standard, int maximumBounces = 0) {
    ProjectileSpawnResult r;
    r.ProjectileId = nextProjectileId++;
    // Cast ids are derived from the projectile id, so the first projectile is 1 with cast 101. The
    // two ranges stay apart for the first hundred projectiles, which exposes code that mixes them
    // up.
    r.CastId = 100 + r.ProjectileId;
    r.OwnerParticipantId = owner;
    r.SpellId = std::string(LegacySpellId(spell));
    r.Position = position;
    r.Direction = direction;
    r.Speed = speed;
    r.Lifetime = lifetime;
    r.Impact = 10.0f;
    r.Knockback = 8.0f;
    r.MaximumBounces = maximumBounces;
    r.Kind = kind;
    // The ledger keeps its own copy; changing the returned result does not alter the entry that
    // later trajectory and split calls read.
    ledger[r.ProjectileId] = r;
    return r;
  }

  engine::Event<const SpellCastResult&>& SpellCastResolved() override { return castResolved_; }
  engine::Event<const ProjectileSpawnResult&>& ProjectileSpawned() override { return spawned_; }
  engine::Event<const SpellHitResult&>& SpellHitResolved() override { return hitResolved_; }
  engine::Event<const ParticipantEliminatedResult&>& ParticipantEliminated() override { return eliminated_; }
  engine::Event<const RoundResolvedResult&>& RoundResolved() override { return round_; }
  engine::Event<const UpgradeAppliedResult&>& UpgradeApplied() override { return upgrade_; }
  bool SubmitMove(const MoveCommand&) override { return false; }
  SpellCastResult SubmitCast(const CastSpellCommand&) override { return {}; }
  ImpactChangedResult ApplyImpact(ParticipantId, float) override { return {}; }
  SpellHitResult SubmitHit(const SpellHitRequest& request) override {
    // Recorded before any answer, so refused hits are listed too.
    hits.push_back(request);
    if (hitResponse) return hitResponse(request);
    SpellHitResult r;
    // The default answer accepts and echoes the request's ids, direction and position. No impact
    // or elimination is worked out here; a test that needs those values sets hitResponse.
    r.Accepted = true;
    r.CastId = request.CastId;
    r.ProjectileId = request.ProjectileId;
    r.SourceParticipantId = request.SourceParticipantId;
    r.TargetParticipantId = request.TargetParticipantId;
    r.Direction = request.Direction;
    r.HitPosition = request.HitPosition;
    return r;
  }
  ParticipantEliminatedResult SubmitElimination(const EliminationRequest&) override { return {}; }
  UpgradeAppliedResult SubmitUpgradeChoice(const UpgradeChoiceCommand&) override { return {}; }
  bool TryCreateProjectileSpawn(const ProjectileSpawnRequest& request, ProjectileSpawnResult& result) override {
    spawnRequests.push_back(request);
    // Cleared before the refusal, so a caller that reuses its result never sees the previous
    // projectile after a false return.
    result = {};
    if (!acceptSpawns) return false;
    // The entry takes the next projectile id and the cast id made from it, not the request's cast
    // id: a request with cast 7 that makes the first projectile yields cast 101.
    result = Issue(SpellIdFromLegacy(request.SpellId), request.OwnerParticipantId, request.Position, request.Direction,
                   request.Speed, request.Lifetime, request.Kind, request.MaximumBounces);
    return true;
  }
  void ReleaseProjectile(std::int64_t id) override {
    released.push_back(id);
    // Erasing an unknown id does nothing, so a double release is harmless to the ledger but shows
    // up twice in released.
    ledger.erase(id);
  }

  std::uint64_t LedgerGeneration() const override { return generation; }
  void ReleaseProjectileOfGeneration(std::int64_t id, std::uint64_t g) override {
    // Both matching and stale calls are recorded here, but only a matching one goes on to released
    // and the ledger. With generation at 2, a release for generation 1 leaves the entry in place.
    generationReleases.emplace_back(id, g);
    if (g == generation) ReleaseProjectile(id);
  }
  bool TryCreateExpansionProjectile(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                                    const engine::Vec3& aim, const engine::Transform*,
                                    ProjectileSpawnResult& result) override {
    ProjectileSpawnRequest request;
    request.CastId = castId;
    request.OwnerParticipantId = owner;
    // A null spell or one without a definition gives an empty id instead of a crash.
    request.SpellId = spell && spell->Definition() ? spell->Definition()->SpellId() : "";
    request.Direction = aim;
    // Fixed flight values, whatever the spell defines. The request then takes the normal spawn
    // path, so acceptSpawns and spawnRequests cover expansion projectiles as well.
    request.Speed = 10.0f;
    request.Lifetime = 2.0f;
    return TryCreateProjectileSpawn(request, result);
  }
  bool UpdateProjectileTrajectory(std::int64_t id, ParticipantId owner, const engine::Vec3& direction, bool addBounce,
                                  ProjectileSpawnResult& updated) override {
    auto it = ledger.find(id);
    // An unknown projectile or a different owner is refused before anything changes, and updated
    // is left as the caller had it.
    if (it == ledger.end() || it->second.OwnerParticipantId != owner) return false;
    // The limit counts only for real bounces: an entry at 2 of 2 refuses another bounce but still
    // accepts a plain change of direction.
    if (addBounce && it->second.BounceCount >= it->second.MaximumBounces) return false;
    bounces.push_back(id);
    it->second = it->second.WithTrajectory(owner, direction, addBounce);
    updated = it->second;
    return true;
  }
  int CountProjectiles(ProjectileKind kind) const override {
    int n = 0;
    // Counts live entries, so a released projectile drops out at once even if its object is still
    // in the scene.
    for (const auto& [id, e] : ledger) n += e.Kind == kind ? 1 : 0;
    return n;
  }
  engine::Entity* FindParticipantObject(ParticipantId id) const override {
    auto it = participantObjects.find(id.Value);
    return it == participantObjects.end() ? nullptr : it->second.Get();
  }
  void RefreshRecovery(ParticipantId) override {}
  // The competitive and expansion spells: recorded, answered as scripted.
  bool executedSpellsAnswer = false;
  // Shared by the competitive, gravity well and meteor calls, so it keeps the order across them.
  // The spell and its definition must not be null. An entry means the call was made, not that it
  // succeeded: the answer is false until a test changes it.
  std::vector<SpellId> executedSpells;
  bool ExecuteCompetitiveSpell(ParticipantId, std::int64_t, const RuntimeSpellState* spell, const engine::Vec3&) override {
    executedSpells.push_back(spell->Definition()->StableId());
    return executedSpellsAnswer;
  }
  bool TryCreateGravityWell(ParticipantId, std::int64_t, const RuntimeSpellState* spell, const engine::Vec3&) override {
    executedSpells.push_back(spell->Definition()->StableId());
    return executedSpellsAnswer;
  }
  bool TryCreateMeteor(ParticipantId, std::int64_t, const RuntimeSpellState* spell, const engine::Vec3&) override {
    executedSpells.push_back(spell->Definition()->StableId());
    return executedSpellsAnswer;
  }
  bool TryCreateSplitterShards(std::int64_t parent, const engine::Vec3& position, const engine::Vec3& forward,
                               std::span<ProjectileSpawnResult> results, int& created) override {
    // Recorded first, so a split of an unknown parent is still visible although it returns false.
    splits.push_back({parent, position, forward});
    created = 0;
    auto it = ledger.find(parent);
    if (it == ledger.end()) return false;
    const ProjectileSpawnResult main = it->second;
    // Bounded by the room the caller gives: three shards wanted with a span of two creates two.
    // The parent stays in the ledger until it is released separately.
    for (int i = 0; i < shardsPerSplit && i < static_cast<int>(results.size()); ++i) {
      // Shards fly back the way the main projectile came, so they stay in the test arena.
      results[static_cast<std::size_t>(i)] = Issue(SpellId::Splitter, main.OwnerParticipantId,
                                                   position - forward * 0.5f, -forward, 10.0f, 0.2f,
                                                   ProjectileKind::SplitterShard);
      ++created;
    }
    return created > 0;
  }

 private:
  // Nothing in this class raises these events; a test that wants listeners to react has to raise
  // them through the accessors.
  engine::Event<const SpellCastResult&> castResolved_;
  engine::Event<const ProjectileSpawnResult&> spawned_;
  engine::Event<const SpellHitResult&> hitResolved_;
  engine::Event<const ParticipantEliminatedResult&> eliminated_;
  engine::Event<const RoundResolvedResult&> round_;
  engine::Event<const UpgradeAppliedResult&> upgrade_;
};

// Only the interface: what an online client's forwarder offers.
class ForwardingAuthority : public engine::Component, public IGameplayAuthority {
 public:
  // This class does not implement ISpellAuthority, so code that looks for that interface on it
  // finds none and must cope. Submissions return default results, spawns are refused, and only
  // releases are recorded.
  engine::Event<const SpellCastResult&>& SpellCastResolved() override { return a_; }
  engine::Event<const ProjectileSpawnResult&>& ProjectileSpawned() override { return b_; }
  engine::Event<const SpellHitResult&>& SpellHitResolved() override { return c_; }
  engine::Event<const ParticipantEliminatedResult&>& ParticipantEliminated() override { return d_; }
  engine::Event<const RoundResolvedResult&>& RoundResolved() override { return e_; }
  engine::Event<const UpgradeAppliedResult&>& UpgradeApplied() override { return f_; }
  bool SubmitMove(const MoveCommand&) override { return false; }
  SpellCastResult SubmitCast(const CastSpellCommand&) override { return {}; }
  ImpactChangedResult ApplyImpact(ParticipantId, float) override { return {}; }
  SpellHitResult SubmitHit(const SpellHitRequest&) override { return {}; }
  ParticipantEliminatedResult SubmitElimination(const EliminationRequest&) override { return {}; }
  UpgradeAppliedResult SubmitUpgradeChoice(const UpgradeChoiceCommand&) override { return {}; }
  bool TryCreateProjectileSpawn(const ProjectileSpawnRequest&, ProjectileSpawnResult&) override { return false; }
  std::vector<std::int64_t> released;
  void ReleaseProjectile(std::int64_t id) override { released.push_back(id); }

 private:
  engine::Event<const SpellCastResult&> a_;
  engine::Event<const ProjectileSpawnResult&> b_;
  engine::Event<const SpellHitResult&> c_;
  engine::Event<const ParticipantEliminatedResult&> d_;
  engine::Event<const RoundResolvedResult&> e_;
  engine::Event<const UpgradeAppliedResult&> f_;
};

// A world with a floor whose top is y = 0, a recording sink and a fake authority.
struct CastWorld {
  // The order of these members matters: app, scope and scene are all initialised from world, and
  // they are destroyed before it.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  engine::Scene& scene = world.GetScene();
  RecordingFeedback* feedback = nullptr;
  FakeAuthority* authority = nullptr;
  // Shared by the executors from AddCaster and by Launch, so projectiles from either route use the
  // same template.
  std::shared_ptr<ProjectileTemplate> projectileTemplate = std::make_shared<ProjectileTemplate>();

  CastWorld() {
    auto& floor = scene.CreateEntity("Floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0; it reaches 30 units from
    // the origin on x and z.
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.Add<engine::BoxCollider>().size = {60, 1, 60};
    auto& hub = scene.CreateEntity("Hub");
    feedback = &hub.Add<RecordingFeedback>();
    authority = &hub.Add<FakeAuthority>();
  }

  engine::Ref<IGameplayAuthority> AuthorityRef() { return engine::MakeRef<IGameplayAuthority>(authority); }

  // A static box (a wall, a pillar) or a trigger volume.
  engine::Entity& AddBox(const std::string& name, const engine::Vec3& center, const engine::Vec3& size,
                             bool trigger = false) {
    // The position is the centre of the box, so a wall 2 high needs y = 1 to rest on the floor.
    auto& go = scene.CreateEntity(name);
    go.GetTransform().SetPosition(center);
    auto& box = go.Add<engine::BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return go;
  }

  // A body standing on the floor with an identity (id < 0: none) and a capsule.
  engine::Entity& AddBody(const std::string& name, const engine::Vec3& position, int id) {
    auto& go = scene.CreateEntity(name);
    go.GetTransform().SetPosition(position);
    if (id >= 0) go.Add<ParticipantIdentity>().participantId = id;
    // Keeps the capsule upright when hits and collisions push it. With a height of 2, a body
    // placed at y = 1 just touches the floor.
    go.Add<engine::Rigidbody>().FreezeRotation(true);
    auto& capsule = go.Add<engine::CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 2.0f;
    // Registered for negative ids as well, so the authority can find a body that has no identity
    // component.
    authority->participantObjects[id] = &go;
    return go;
  }

  // A caster: the body plus a loadout of the given slots and the executors of the template.
  SpellCaster& AddCaster(const std::string& name, const engine::Vec3& position, int id, SpellLoadout::Slots slots,
                         bool withMovementExecutor = true) {
    // The scope covers the whole assembly, body included, and ends when the function returns.
    engine::Scene::BuildScope build(scene);
    engine::Entity& go = AddBody(name, position, id);
    go.Add<SpellLoadout>().Configure(std::move(slots));
    go.Add<ProjectileSpellExecutor>().Configure(projectileTemplate);
    go.Add<AreaSpellExecutor>();
    // Leave it out to test a caster whose object has no executor for movement spells.
    if (withMovementExecutor) go.Add<MovementSpellExecutor>();
    return go.Add<SpellCaster>();
  }

  Projectile& Launch(const ProjectileSpawnResult& spawn, engine::Entity* caster) {
    // The direction must not be zero, since the projectile's rotation is built from it. The spawn
    // is not looked up in the ledger: pass one from Issue if later bounces, splits or releases
    // should find an entry.
    Projectile& p = projectileTemplate->Spawn(scene, spawn.Position, engine::LookRotation(spawn.Direction));
    p.Initialize(spawn, AuthorityRef(), caster, projectileTemplate);
    return p;
  }

  void Step(int steps = 1) {
    // One frame of 0.02 seconds at a time, so 50 steps make a second of game time.
    for (int i = 0; i < steps; ++i) app.Frame(0.02);
  }
  // Adding 0.5 rounds to the nearest step, because the division can land just under a whole
  // number: 0.3 seconds gives 15 steps even if the quotient comes out as 14.999.
  void RunFor(double seconds) { Step(static_cast<int>(seconds / 0.02 + 0.5)); }
};

}  // namespace casttest
