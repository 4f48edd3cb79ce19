// Set-up, registration, move intake and the physics step.
#include "game/gameplay/authority/LocalGameplayAuthority.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/LogText.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/gameplay/authority/RewindHistory.h"
#include "game/contracts/ISimulationRole.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/contracts/SimulationClock.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"

namespace game {

// The survival rules stand in until OnWake picks the mode, so Rules() can be dereferenced from
// construction on.
LocalGameplayAuthority::LocalGameplayAuthority() : rules_(&GameRules::Survival()) {}

LocalGameplayAuthority::~LocalGameplayAuthority() = default;

void LocalGameplayAuthority::OnWake() {
  rules_ = &GameRules::For(MatchModeSelection::Consume());
  // An arena already given through SetArena is kept; the scene is searched only when the link is
  // empty.
  if (!arena_) arena_ = GetScene().FindFirst<OrvelleCollapseController>();
}

bool LocalGameplayAuthority::HasSimulationAuthority() const {
  // Asked several times a physics step: the first role decides, found without a list.
  const ISimulationRole* role = Owner().Find<ISimulationRole>();
  // An object without a role component simulates by itself, which is the offline case.
  return !role || role->HasSimulationAuthority();
}

// A missing gate counts as closed, so nobody can act until Configure or ConfigureMatchGate has
// supplied one.
bool LocalGameplayAuthority::GateOpen() const {
  const IMatchCommandGate* gate = matchGate_.Get();
  return gate && gate->CanAcceptGameplayCommands();
}

bool LocalGameplayAuthority::CanParticipantAct(const ParticipantRuntime& entry) const {
  const ParticipantIdentity* identity = entry.Identity.Get();
  return GateOpen() && identity && IsInRound(entry, identity->Id());
}

// The object's own elimination flag and the match bookkeeping must agree: a participant marked out
// in either one, or without an elimination component, is not in the round.
bool LocalGameplayAuthority::IsInRound(const ParticipantRuntime& entry, ParticipantId id) const {
  const PlayerElimination* elimination = entry.Elimination.Get();
  return elimination && !elimination->IsEliminated() && matchState_.IsAlive(id);
}

ParticipantRuntime* LocalGameplayAuthority::FindEntry(ParticipantId id) {
  auto it = participants_.find(id);
  return it == participants_.end() ? nullptr : &it->second;
}

const ParticipantRuntime* LocalGameplayAuthority::FindEntry(ParticipantId id) const {
  auto it = participants_.find(id);
  return it == participants_.end() ? nullptr : &it->second;
}

const ParticipantRuntime* LocalGameplayAuthority::FindRuntime(ParticipantId id) const { return FindEntry(id); }

std::vector<ParticipantId> LocalGameplayAuthority::RegisteredIds() const {
  std::vector<ParticipantId> ids;
  CopyRegisteredIds(ids);
  return ids;
}

// Clearing keeps the buffer's capacity, so a reused vector need not allocate again. The sort is
// needed because the hash map has no defined order; ids 2, 0, 1 come out as 0, 1, 2.
void LocalGameplayAuthority::CopyRegisteredIds(std::vector<ParticipantId>& ids) const {
  ids.clear();
  ids.reserve(participants_.size());
  for (const auto& [id, entry] : participants_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
}

// Replaces the whole registry, then rebuilds the match state from the ids gathered on the way. The
// transient state is cleared last, so that the newly registered participants' spell states are
// emptied too.
void LocalGameplayAuthority::Configure(engine::Ref<IMatchCommandGate> matchGate,
                                       const std::vector<engine::Ref<PlayerElimination>>& participants) {
  matchGate_ = matchGate;
  participants_.clear();
  std::vector<ParticipantId> ids;
  for (std::size_t i = 0; i < participants.size(); ++i) {
    PlayerElimination* participant = participants[i].Get();
    if (!participant) continue;
    // The list position is only the fallback: without identity components, a list of A, empty, C
    // registers ids 0 and 2. An identity component still at its default 0 is valid, so it claims
    // id 0 wherever it stands.
    ParticipantId id(static_cast<std::int32_t>(i));
    if (auto* identity = participant->Find<ParticipantIdentity>(); identity && identity->Id().IsValid()) {
      id = identity->Id();
    }
    // The same participant listed twice under one id is no conflict; it simply registers again.
    if (auto* previous = FindEntry(id); previous && previous->Elimination.Get() != participant) {
      // Two participants claim one id: the later one is kept, the earlier one must not keep
      // acting under that id.
      engine::Log::Error("Participant id " + id.ToString() + " is claimed by both " +
                             engine::QuoteLogText(previous->Elimination->Owner().Name()) + " and " +
                             engine::QuoteLogText(participant->Owner().Name()) + "; keeping the later one",
                         this);
      // Detaches the earlier participant's command source from this authority while its entry can
      // still be reached; the registration below overwrites that entry.
      if (auto* displaced = previous->CommandSource.Get()) displaced->Configure(displaced->identity, nullptr);
    }
    RegisterParticipantInternal(id, *participant);
    ids.push_back(id);
  }
  matchState_.Configure(ids);
  ClearTransientAuthorityState();
}

// The rules may change only while the registry is empty, because registration resets each
// participant's health for the mode in force at that moment.
bool LocalGameplayAuthority::TryConfigureRules(GameMode mode) {
  if (!HasSimulationAuthority() || !participants_.empty()) return false;
  rules_ = &GameRules::For(mode);
  return true;
}

// Adds the components that a participant must have and looks up the rest, so Movement,
// SpellCaster, Body and the other links set through Find may be empty and need a check before use.
// An existing entry under the same id is replaced.
void LocalGameplayAuthority::RegisterParticipantInternal(ParticipantId id, PlayerElimination& elimination) {
  engine::Entity& go = elimination.Owner();
  auto& identity = go.FindOrAdd<ParticipantIdentity>();
  identity.Configure(id);
  auto& commandSource = go.FindOrAdd<ParticipantCommandSource>();
  // The identity already carries its final id here, before the command source is given a pointer
  // to it.
  commandSource.Configure(&identity, engine::MakeRef<IGameplayAuthority>(this));
  auto& health = go.FindOrAdd<ParticipantHealth>();
  health.ResetForRound(rules_->Mode());

  ParticipantRuntime entry;
  entry.Identity = &identity;
  entry.CommandSource = &commandSource;
  entry.Movement = go.Find<PlayerMovement>();
  entry.SpellCaster = go.Find<SpellCaster>();
  entry.Loadout = go.Find<SpellLoadout>();
  entry.Impact = go.Find<PlayerImpact>();
  entry.Knockback = go.Find<KnockbackReceiver>();
  entry.Elimination = &elimination;
  entry.Health = &health;
  entry.Body = go.Find<engine::Rigidbody>();
  entry.Collider = go.Find<engine::Collider>();
  entry.SpellState = &go.FindOrAdd<ParticipantSpellState>();
  entry.History = std::make_shared<RewindHistory>();
  // The callback captures this authority by raw pointer, so no copy of it may be called after the
  // authority is destroyed.
  entry.RewindSafety = [this, id](const engine::Vec3& destination) { return IsRewindDestinationSafe(id, destination); };
  participants_[id] = std::move(entry);
}

// Set-up registration: the match state is configured anew with the full roster and all casts,
// projectiles and offers are dropped. To add someone without that reset, use
// TryRegisterSessionParticipant.
bool LocalGameplayAuthority::TryRegisterParticipant(ParticipantId id, PlayerElimination* elimination) {
  if (!id.IsValid() || !elimination || FindEntry(id)) return false;
  // Taken before the registration below, so the new id enters the roster once.
  std::vector<ParticipantId> roster = RegisteredIds();
  roster.push_back(id);
  RegisterParticipantInternal(id, *elimination);
  matchState_.Configure(roster);
  ClearTransientAuthorityState();
  return true;
}

// Joins a running match: the bookkeeping gains one participant, while the existing casts,
// projectiles and hit counts stay. The caller decides whether the newcomer counts as alive in the
// current round.
bool LocalGameplayAuthority::TryRegisterSessionParticipant(ParticipantId id, PlayerElimination* elimination,
                                                           bool aliveInCurrentRound) {
  if (!id.IsValid() || !elimination || FindEntry(id)) return false;
  RegisterParticipantInternal(id, *elimination);
  return matchState_.AddParticipant(id, aliveInCurrentRound);
}

bool LocalGameplayAuthority::TryUnregisterParticipant(ParticipantId id) {
  if (!id.IsValid() || !FindEntry(id)) return false;
  participants_.erase(id);
  matchState_.RemoveParticipant(id);
  return true;
}

// A null list still reaches the match state but leaves the registry alone, whereas an empty list
// removes every entry.
void LocalGameplayAuthority::SyncConnectedParticipants(const std::vector<ParticipantId>* connected) {
  matchState_.SyncConnectedParticipants(connected);
  if (!connected) return;
  for (auto it = participants_.begin(); it != participants_.end();) {
    const bool kept = std::find(connected->begin(), connected->end(), it->first) != connected->end();
    // Erasing invalidates the current iterator, so the loop goes on from the one that erase
    // returns.
    it = kept ? std::next(it) : participants_.erase(it);
  }
}

void LocalGameplayAuthority::ClearParticipants() {
  participants_.clear();
  matchState_.Configure({});
  ClearTransientAuthorityState();
}

PlayerElimination* LocalGameplayAuthority::GetParticipant(ParticipantId id) const {
  const ParticipantRuntime* entry = FindEntry(id);
  return entry ? entry->Elimination.Get() : nullptr;
}

// Reads the id from the identity component and does not consult the registry, so a valid result
// does not prove that the participant is registered.
ParticipantId LocalGameplayAuthority::GetParticipantId(const PlayerElimination* participant) {
  if (!participant) return ParticipantId::Invalid();
  const auto* identity = participant->Find<ParticipantIdentity>();
  return identity ? identity->Id() : ParticipantId::Invalid();
}

// False does not mean that nothing changed: a participant who may not act still turns to the new
// aim, but its movement is zeroed and its aiming switched off, so earlier input cannot keep it
// moving. Only an unknown id, a missing movement component or a non-finite aim leaves everything
// as it was.
bool LocalGameplayAuthority::SubmitMove(const MoveCommand& command) {
  ParticipantRuntime* entry = FindEntry(command.ParticipantId);
  PlayerMovement* movement = entry ? entry->Movement.Get() : nullptr;
  if (!movement) return false;
  // A non-finite aim would poison the stored facing: refuse the whole move.
  if (!engine::IsFinite(command.AimDirection)) return false;
  const bool canAct = CanParticipantAct(*entry);
  movement->SetMoveInput(canAct ? command.Movement : engine::Vec2(0.0f));
  movement->SetAimDirection(command.AimDirection);
  movement->SetAiming(canAct && command.IsAiming);
  return canAct;
}

// Empties the ledgers, hit counts and upgrade offers together with each registered participant's
// spell state and rewind history. The registry and the match state are untouched.
void LocalGameplayAuthority::ClearTransientAuthorityState() {
  ClearSpellEffectState();
  for (auto& [id, entry] : participants_) {
    if (auto* state = entry.SpellState.Get()) state->Clear();
    if (entry.History) entry.History->Clear();
  }
  casts_.clear();
  projectiles_.clear();
  acceptedHits_.clear();
  acceptedProjectileIds_.clear();
  offeredUpgrades_.clear();
  // The id counters may restart at 1 only because the ledgers keyed by them were emptied just
  // above; otherwise a new cast could take the id of a stored one.
  nextCastId_ = 1;
  nextProjectileId_ = 1;
}

double LocalGameplayAuthority::AuthorityNow() const { return SimulationClock::Now(); }

// Runs the arena first, then the spell effects, and survival last, so survival sees what the
// earlier parts did in this step.
void LocalGameplayAuthority::OnPhysicsStep() {
  const bool simulates = HasSimulationAuthority();
  if (simulates && matchGate_) {
    // The gate's state is passed on instead of skipping the call, so the arena is ticked while the
    // gate is closed as well.
    if (auto* arena = arena_.Get()) arena->TickAuthority(GateOpen(), AuthorityNow());
  }
  TickCompetitiveEffects();
  TickGravityWells();
  TickMeteors();
  // The gate is asked again here, so one that closed earlier in this step already holds survival
  // back.
  if (simulates && rules_->Mode() == GameMode::OrvelleSurvival && GateOpen()) {
    TickSurvival(GetScene().GetWorld().GetTime().FixedDeltaTime());
  }
}

}  // namespace game
