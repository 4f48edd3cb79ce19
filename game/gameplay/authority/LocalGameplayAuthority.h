#pragma once
// The one authoritative simulation of a match: a component on the match object of both arena
// scenes (offline next to the offline round driver; online only the host simulates). Owns the
// participant registry, the match bookkeeping, the cast and projectile ledgers, the accepted-hit
// counts, the upgrade offers and the live timed spell effects. Commands are never queued: a move
// is stored on the participant's movement for its next physics step, everything else resolves
// inside the call that delivers it, and events are raised inside that call.
//
// The implementation is split by concern: LocalGameplayAuthority.cpp (set-up, registration,
// moves, the physics step), ...Casts.cpp, ...Hits.cpp, ...Rounds.cpp, ...CompetitiveSpells.cpp
// (shield, shock, rewind), ...ExpansionSpells.cpp (wells, meteors, splitter, reflection, swap),
// ...BlinkGround.cpp and ...Survival.cpp.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Profiler.h"
#include "engine/physics/RayHit.h"
#include "game/gameplay/authority/CastRecord.h"
#include "game/gameplay/authority/GravityWellRuntime.h"
#include "game/gameplay/authority/MeteorRuntime.h"
#include "game/gameplay/authority/ParticipantRuntime.h"
#include "game/gameplay/authority/ProjectileLedger.h"
#include "game/gameplay/authority/RewindHistory.h"
#include "game/arena/IArenaSource.h"
#include "game/contracts/GameRules.h"
#include "game/contracts/IAuthorityEvents.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/contracts/ISimulatingAuthority.h"
#include "game/contracts/MatchState.h"
#include "game/spells/ISpellAuthority.h"
#include "game/spells/SpellEnums.h"

namespace game {

class CompetitiveSpellDefinition;
class ExpansionSpellDefinition;
class OrvelleCollapseController;
class RuntimeSpellState;
class SpellUpgradeDefinition;

class LocalGameplayAuthority : public engine::Component,
                               public IGameplayAuthority,
                               public IAuthorityEvents,
                               public ISimulatingAuthority,
                               public IArenaSource,
                               public ISpellAuthority {
 public:
  static constexpr int MaximumCachedSpellOverlaps = 256;

  LocalGameplayAuthority();
  ~LocalGameplayAuthority() override;

  void OnWake() override;
  void OnPhysicsStep() override;

  // ---- Set-up, registration and moves --------------------------------------------------------
  // Offline: no online round driver on this object. Online: only the host.
  bool HasSimulationAuthority() const;
  const GameRules& Rules() const { return *rules_; }
  OrvelleCollapseController* Arena() const override { return arena_.Get(); }
  void SetArena(engine::Ref<OrvelleCollapseController> arena) { arena_ = arena; }
  std::int32_t CurrentRound() const { return matchState_.CurrentRound(); }
  const MatchState& GetMatchState() const { return matchState_; }

  // The round drivers' set-up: each list position registers its participant under its
  // identity's valid id, else under the position; empty positions are skipped but count.
  void Configure(engine::Ref<IMatchCommandGate> matchGate, const std::vector<engine::Ref<PlayerElimination>>& participants);
  void ConfigureMatchGate(engine::Ref<IMatchCommandGate> matchGate) { matchGate_ = matchGate; }
  bool TryConfigureRules(GameMode mode);
  bool TryRegisterParticipant(ParticipantId id, PlayerElimination* elimination);
  bool TryRegisterSessionParticipant(ParticipantId id, PlayerElimination* elimination, bool aliveInCurrentRound);
  bool TryUnregisterParticipant(ParticipantId id);
  void SyncConnectedParticipants(const std::vector<ParticipantId>* connected);
  void ClearParticipants();
  PlayerElimination* GetParticipant(ParticipantId id) const;
  static ParticipantId GetParticipantId(const PlayerElimination* participant);
  const ParticipantRuntime* FindRuntime(ParticipantId id) const;
  std::vector<ParticipantId> RegisteredIds() const;

  bool SubmitMove(const MoveCommand& command) override;

  engine::Event<const SpellCastResult&>& SpellCastResolved() override { return spellCastResolved_; }
  engine::Event<const ProjectileSpawnResult&>& ProjectileSpawned() override { return projectileSpawned_; }
  engine::Event<const SpellHitResult&>& SpellHitResolved() override { return spellHitResolved_; }
  engine::Event<const ParticipantEliminatedResult&>& ParticipantEliminated() override { return participantEliminated_; }
  engine::Event<const RoundResolvedResult&>& RoundResolved() override { return roundResolved_; }
  engine::Event<const UpgradeAppliedResult&>& UpgradeApplied() override { return upgradeApplied_; }
  engine::Event<const HealthChangedResult&>& HealthChanged() override { return healthChanged_; }
  // Carries the knocked-back target.
  engine::Event<ParticipantId>& AuthoritativeKnockbackApplied() override { return knockbackApplied_; }

  // ---- Casts and the ledgers -------------------------------------------------------------------
  SpellCastResult SubmitCast(const CastSpellCommand& command) override;
  bool TryCreateProjectileSpawn(const ProjectileSpawnRequest& request, ProjectileSpawnResult& result) override;
  bool TryCreateExpansionProjectile(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                                    const engine::Vec3& aim, const engine::Transform* projectileSpawn,
                                    ProjectileSpawnResult& result) override;
  bool UpdateProjectileTrajectory(std::int64_t projectileId, ParticipantId owner, const engine::Vec3& direction,
                                  bool addBounce, ProjectileSpawnResult& updated) override;
  void ReleaseProjectile(std::int64_t projectileId) override;
  std::uint64_t LedgerGeneration() const override { return projectiles_.Generation(); }
  void ReleaseProjectileOfGeneration(std::int64_t projectileId, std::uint64_t generation) override;
  int CountProjectiles(ProjectileKind kind) const override;
  engine::Entity* FindParticipantObject(ParticipantId id) const override;
  const CastRecord* FindCast(std::int64_t castId) const;
  const ProjectileSpawnResult* FindProjectile(std::int64_t projectileId) const;
  // The next cast id to be handed out (ids are consumed by failed executions too).
  std::int64_t NextCastId() const { return nextCastId_; }

  // ---- Hits, impact and health -----------------------------------------------------------------
  SpellHitResult SubmitHit(const SpellHitRequest& request) override;
  SpellHitResult ResolveHit(const SpellHitRequest& request, float knockbackScale);
  ImpactChangedResult ApplyImpact(ParticipantId participant, float amount) override;
  float ApplyHealthDamage(ParticipantId source, ParticipantId target, float amount, HealthDamageReason reason,
                          bool evaluateDeath);
  void EvaluateHealthDeath(ParticipantId participant);

  // ---- Eliminations, rounds and upgrades -------------------------------------------------------
  ParticipantEliminatedResult SubmitElimination(const EliminationRequest& request) override;
  RoundResolvedResult TryResolveRound(std::int32_t winsToResolveMatch);
  void ResetMatch();
  void BeginNextRound();
  std::int32_t GetScore(ParticipantId id) const { return matchState_.GetScore(id); }
  void OfferUpgrades(ParticipantId id, const std::vector<std::shared_ptr<const SpellUpgradeDefinition>>* upgrades);
  UpgradeAppliedResult SubmitUpgradeChoice(const UpgradeChoiceCommand& command) override;
  // The participant's fall or zone check: in SuddenSkorrun leaving eliminates, in survival it
  // marks the participant exposed to the Void when it lies outside the arena.
  void ReportOutside(ParticipantId id) override;

  // ---- Survival ---------------------------------------------------------------------------------
  // Refreshes a participant's Void state after a teleport (rewind, swap, blink).
  void RefreshRecovery(ParticipantId id) override;
  // Outside safe ground: the collapsing arena's regions (with the 0.08 hysteresis once exposed),
  // else the fixed platform.
  bool IsOutsideArena(const engine::Vec3& position, bool exposed) const;
  ParticipantId FinalVoidWinner() const { return finalVoidWinner_; }
  // Uniform integer in [min, max) for the final-collapse tie-break; tests script it. Empty uses
  // the world's random source.
  std::function<int(int, int)> tieBreakRandom;

  // ---- Shield, electric shock and time rewind (...CompetitiveSpells.cpp) ---------------------
  // The competitive executor's hand-over of an accepted shield, shock or rewind cast (`aim` is
  // the cast's unit ground aim). False, with nothing changed, unless this side simulates, the
  // caster can act, the cast record is the caster's for this spell and `spell` is the state of
  // the loadout slot that holds it; a shock without a body, and a rewind with no usable sample,
  // fail too.
  bool ExecuteCompetitiveSpell(ParticipantId id, std::int64_t castId, const RuntimeSpellState* spell,
                               const engine::Vec3& aim) override;
  // Whether the participant could rewind now (the bots ask); changes nothing.
  bool HasValidRewind(ParticipantId id) override;
  // The participant's recent positions and health; null when it is not registered.
  const RewindHistory* FindRewindHistory(ParticipantId id) const;

  // ---- Gravity well, reflection, rift swap, splitter and meteor (...ExpansionSpells.cpp) -----
  // The expansion executor's placed spells: the point lies the runtime cast range ahead of the
  // owner on the ground, inside the legal square and with no wall in between. One well and one
  // meteor per owner: a new one replaces the old (a replaced meteor never lands).
  bool TryCreateGravityWell(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                            const engine::Vec3& aim) override;
  bool TryCreateMeteor(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                       const engine::Vec3& aim) override;
  // A main splitter projectile's fan of shards, at most 28 shards alive at once; a parent splits
  // only once, even when that split makes nothing.
  bool TryCreateSplitterShards(std::int64_t parentProjectileId, const engine::Vec3& position,
                               const engine::Vec3& forward, std::span<ProjectileSpawnResult> results,
                               int& created) override;
  bool HasPendingMeteor(std::int64_t castId) const;
  int ActiveGravityWellCount() const;
  int ActiveMeteorCount() const;
  const std::vector<GravityWellRuntime>& GravityWells() const { return gravityWells_; }
  const std::vector<MeteorRuntime>& Meteors() const { return meteors_; }
  // Whether a shield's perfect reflection can turn this projectile of this cast.
  bool IsReflectable(std::int64_t projectileId, const CastRecord& cast) const;
  // Hands the projectile and its whole cast to `newOwner`, flying along `direction` flattened;
  // false (and a zero direction) when it cannot.
  bool TryTransferProjectile(std::int64_t projectileId, ParticipantId newOwner, const engine::Vec3& direction,
                             engine::Vec3& reflectedDirection);
  // Finite, within 20 of the centre on x and z, and between -4 and 8 high.
  static bool IsLegalSpellPosition(const engine::Vec3& position);

  // ---- Safe ground for the blink (...BlinkGround.cpp) ------------------------------------------
  bool TryGetCollapsingBlinkExtent(float& extent) const override;
  bool IsOnCollapsingSafeGround(const engine::Vec3& point, float clearance) const override;
  bool IsHealthEnabled(const engine::Entity& participant) const override;

 private:
  bool CanParticipantAct(const ParticipantRuntime& entry) const;
  // Not eliminated on its object and alive in the current round (the gate aside).
  bool IsInRound(const ParticipantRuntime& entry, ParticipantId id) const;
  bool GateOpen() const;
  ParticipantRuntime* FindEntry(ParticipantId id);
  const ParticipantRuntime* FindEntry(ParticipantId id) const;
  // RegisteredIds into a kept buffer, for the physics step.
  void CopyRegisteredIds(std::vector<ParticipantId>& ids) const;
  // Impact 0, full health, no Void time: the start of a round.
  void ResetBodyForRound(ParticipantId id);
  void RegisterParticipantInternal(ParticipantId id, PlayerElimination& elimination);
  void ClearTransientAuthorityState();
  double AuthorityNow() const;
  // The spell effects' and survival's parts of the physics step, each in its family's file.
  void TickCompetitiveEffects();
  void TickGravityWells();
  void TickMeteors();
  void TickSurvival(float deltaTime);
  void TickSurvivalOf(ParticipantRuntime& entry, ParticipantId id, float deltaTime);
  int DrawTieBreak(int maxExclusive);
  // Empties live gravity wells, pending meteors and the set of split projectiles.
  void ClearSpellEffectState();
  bool IsRewindDestinationSafe(ParticipantId id, const engine::Vec3& destination);
  // A shielded target with its perfect-reflection window open takes over the projectile and
  // its cast (false when it cannot: the hit is then a block).
  bool TryReflectHit(const SpellHitRequest& request, const CastRecord& cast, const engine::Vec3& direction,
                     SpellHitResult& reflected);
  SpellHitResult ResolveRiftSwap(const SpellHitRequest& request, const CastRecord& cast, const engine::Vec3& direction);

  // Casts
  SpellCastResult RejectCast(const CastSpellCommand& command, GameplayRejectionReason reason);
  void ReleaseCast(std::int64_t castId);
  // A cast whose execution failed: its record and every ledger entry it created go.
  void DiscardCast(std::int64_t castId);

  // Hits
  SpellHitResult RejectHit(const SpellHitRequest& request, GameplayRejectionReason reason);
  GameplayRejectionReason ValidateHit(const SpellHitRequest& request) const;
  engine::Vec3 ResolveHitDirection(const SpellHitRequest& request, const CastRecord& cast) const;
  void MarkAcceptedHit(std::int64_t castId, ParticipantId target);
  // Counts the hit and marks its projectile (if any) as landed.
  void MarkLanded(const SpellHitRequest& request);
  // The fields every accepted outcome fills; the rest stay 0, false or none.
  static SpellHitResult AcceptedHit(const SpellHitRequest& request, ParticipantId source, const std::string& spellId,
                                    float previousImpact, float currentImpact, const engine::Vec3& direction);

  const GameRules* rules_;  // one of the two immutable rule sets
  engine::Ref<OrvelleCollapseController> arena_;
  engine::Ref<IMatchCommandGate> matchGate_;

  std::unordered_map<ParticipantId, ParticipantRuntime> participants_;
  std::unordered_map<std::int64_t, CastRecord> casts_;
  ProjectileLedger projectiles_;
  std::unordered_map<HitKey, int, HitKeyHash> acceptedHits_;
  std::unordered_set<std::int64_t> acceptedProjectileIds_;
  std::unordered_map<ParticipantId, std::unordered_map<std::string, std::shared_ptr<const SpellUpgradeDefinition>>>
      offeredUpgrades_;
  MatchState matchState_;
  std::int64_t nextCastId_ = 1;
  std::int64_t nextProjectileId_ = 1;

  // Survival's per-step snapshot of the roster: damage handlers may change the registry.
  std::vector<ParticipantId> survivalRoster_;
  // Survival's final-Void tie-break.
  ParticipantId finalVoidWinner_ = ParticipantId::Invalid();
  std::int32_t finalVoidRound_ = 0;

  engine::ProfilerMarker competitiveTickMarker_{"OrvelleSkorrun.CompetitiveSpells.Tick"};
  engine::ProfilerMarker shockQueryMarker_{"OrvelleSkorrun.CompetitiveSpells.ShockQuery"};
  engine::ProfilerMarker gravityTickMarker_{"OrvelleSkorrun.M25.GravityTick"};
  engine::ProfilerMarker meteorTickMarker_{"OrvelleSkorrun.M26.MeteorTick"};

  engine::Event<const SpellCastResult&> spellCastResolved_;
  engine::Event<const ProjectileSpawnResult&> projectileSpawned_;
  engine::Event<const SpellHitResult&> spellHitResolved_;
  engine::Event<const ParticipantEliminatedResult&> participantEliminated_;
  engine::Event<const RoundResolvedResult&> roundResolved_;
  engine::Event<const UpgradeAppliedResult&> upgradeApplied_;
  engine::Event<const HealthChangedResult&> healthChanged_;
  engine::Event<ParticipantId> knockbackApplied_;

  // ---- Competitive and expansion spells: shield, shock, rewind, wells, meteors, splitter,
  //      reflection, swap ---------------------------------------------------------------------
 private:
  struct SpellPlacement {
    engine::Vec3 Origin{0.0f};
    engine::Vec3 Center{0.0f};
    const ExpansionSpellDefinition* Definition = nullptr;
  };

  // The runtime state of the loadout slot holding `spell`, or null.
  const RuntimeSpellState* FindLoadoutSpell(const ParticipantRuntime& entry, SpellId spell) const;
  bool RaiseShield(ParticipantRuntime& entry, const RuntimeSpellState& spell);
  bool ExecuteShock(ParticipantId casterId, std::int64_t castId, const RuntimeSpellState& spell,
                    const CompetitiveSpellDefinition& definition, const engine::Vec3& aim);
  // The participants whose colliders lie within range, in query order, each once.
  void CollectShockCandidates(const engine::Vec3& origin, float range, ParticipantId casterId);
  bool IsShockTarget(ParticipantId id, const engine::Vec3& origin, float range, const engine::Vec3& aim,
                     double minimumDot, engine::Vec3& targetPosition);
  // Colliders within `radius` of `center` into spellOverlaps_, growing it when a query fills it.
  int CollectSpellOverlaps(const engine::Vec3& center, float radius);
  // Nothing but participants on the line from `origin` along `delta`.
  bool ShockVisible(const engine::Vec3& origin, const engine::Vec3& delta);
  // The shared line query of the shock and the placement path: a full ray buffer (`saturated`)
  // never counts as clear.
  bool OnlyParticipantsAlong(const engine::Vec3& origin, const engine::Vec3& delta, bool& saturated);
  // Nothing but `self` and `other` (when given) rises more than `stepAllowance` above `bottom`
  // inside the box; a full overlap buffer never counts as clear.
  bool IsSpaceClear(const engine::Vec3& center, const engine::Vec3& halfExtents, float bottom, float stepAllowance,
                    const engine::Entity& self, const engine::Entity* other);
  bool TryFindRewind(const ParticipantRuntime& entry, double seconds, RewindHistory::Sample& sample) const;
  bool TryRewind(ParticipantId id, const RuntimeSpellState& spell);
  void RestoreRewoundHealth(ParticipantId id, ParticipantRuntime& entry, float health);
  bool HasRewindGround(const engine::Vec3& center, float bottom);

  bool IsGravityPathBlocked(const engine::Vec3& origin, const engine::Vec3& destination);
  bool TryPlaceSpellPoint(ParticipantId owner, std::int64_t castId, const RuntimeSpellState* spell,
                          const engine::Vec3& aim, SpellId expected, SpellPlacement& placement);
  void ApplyWellPull(const GravityWellRuntime& well);
  void LandMeteor(const MeteorRuntime& meteor);
  // Drops the meteor's mark on its owner, the meteor and its cast record.
  void ClearMeteorAt(std::size_t index);
  bool IsSwapPositionValid(const engine::Vec3& position, const ParticipantRuntime& mover,
                           const ParticipantRuntime& other);

  // Query buffers shared by the shock, the rewind test, the swap test and the placement path.
  std::vector<engine::Collider*> spellOverlaps_ = std::vector<engine::Collider*>(64, nullptr);
  std::array<engine::RayHit, 64> shockRays_{};
  std::vector<ParticipantId> shockTargets_ = ReservedIds();
  std::vector<ParticipantId> shockCandidates_ = ReservedIds();
  bool reportedShockRaySaturation_ = false;
  std::vector<GravityWellRuntime> gravityWells_ = Reserved<GravityWellRuntime>();
  std::vector<MeteorRuntime> meteors_ = Reserved<MeteorRuntime>();
  std::unordered_set<std::int64_t> splitProjectiles_;

  static std::vector<ParticipantId> ReservedIds() {
    std::vector<ParticipantId> ids;
    ids.reserve(64);
    return ids;
  }
  template <class T>
  static std::vector<T> Reserved() {
    std::vector<T> list;
    list.reserve(4);
    return list;
  }
};

}  // namespace game
