/*
 * Carries a cast on the caster's side from slot index to runtime state, from state to a supporting
 * executor, and from a successful execution to a new cooldown. TryExecuteAuthorizedCast repeats
 * the checks of ValidateAuthorizedCast before it acts, so a slot that became unready in between is
 * still refused. Casting and preview share the stored aim as their fallback, but only waking and
 * casting write it. Cooldowns are kept as absolute game times at which a slot becomes ready, so
 * nothing has to tick them down.
 */
#include "game/spells/SpellCaster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/spells/CompetitiveSpellExecutor.h"
#include "game/spells/ExpansionSpellExecutor.h"
#include "game/spells/ISpellExecutor.h"
#include "game/spells/MovementSpellDefinition.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellLoadout.h"

namespace game {
namespace {

// Blink, the expansion spells and the shock need an explicit direction; the others may fall
// back on the last aim.
bool NeedsExplicitAim(const SpellDefinition& definition) {
  return definition.As<MovementSpellDefinition>() || definition.As<ExpansionSpellDefinition>() ||
         definition.StableId() == SpellId::ElectricShock;
}

}  // namespace

// A loadout assigned before waking is kept. The added components must exist before BuildExecutors
// runs, because the list is taken once and a later executor would not be seen. A facing without a
// usable ground direction leaves the default aim in place.
void SpellCaster::OnWake() {
  if (!loadout) loadout = Find<SpellLoadout>();
  engine::Entity& go = Owner();
  go.FindOrAdd<CompetitiveSpellExecutor>();
  go.FindOrAdd<ExpansionSpellExecutor>();
  go.FindOrAdd<ParticipantSpellState>();
  BuildExecutors();
  engine::Vec3 facing;
  if (TryNormalizePlanar(GetTransform().Forward(), facing)) aimDirection_ = facing;
}

// Component order is kept, and it decides which executor wins when several support the same spell.
void SpellCaster::BuildExecutors() {
  executors_.clear();
  for (const auto& component : Owner().Components()) {
    if (component->IsDestroyPending()) continue;
    if (auto* executor = dynamic_cast<ISpellExecutor*>(component.get())) {
      executors_.push_back(engine::RefTo(executor));
    }
  }
  executorsBuilt_ = true;
}

void SpellCaster::SetCastingEnabled(bool isEnabled) {
  if (castingEnabled_ == isEnabled) return;
  // Stored before the event fires, so a listener that asks CastingEnabled() already reads the new
  // value.
  castingEnabled_ = isEnabled;
  castingEnabledChanged_.Invoke(isEnabled);
}

void SpellCaster::Configure(engine::Ref<SpellLoadout> configuredLoadout, engine::Ref<engine::Entity> spawnPoint) {
  loadout = configuredLoadout;
  projectileSpawn = spawnPoint;
}

const SpellDefinition* SpellCaster::GetSpell(int slotIndex) const {
  const SpellLoadout* slots = loadout.Get();
  return slots && InRange(slotIndex) ? slots->GetSpell(slotIndex) : nullptr;
}

const RuntimeSpellState* SpellCaster::GetRuntimeSpellState(int slotIndex) const {
  const SpellLoadout* slots = loadout.Get();
  return slots && InRange(slotIndex) ? slots->GetRuntimeSpellState(slotIndex) : nullptr;
}

float SpellCaster::Now() const { return GetScene().GetWorld().GetTime().GameTime(); }

void SpellCaster::ResetCooldowns() { nextReadyTimes_.fill(0.0f); }

// The null state also covers an index out of range, so the array access below needs no check of
// its own. A cooldown of 3 accepted at game time 12 makes the slot ready at 15.
void SpellCaster::ApplyAcceptedCooldown(int slotIndex) {
  const RuntimeSpellState* state = GetRuntimeSpellState(slotIndex);
  if (!state) return;
  nextReadyTimes_[static_cast<std::size_t>(slotIndex)] = Now() + state->Cooldown();
}

float SpellCaster::GetRemainingCooldown(int slotIndex) const {
  if (!InRange(slotIndex)) return 0.0f;
  return std::max(0.0f, nextReadyTimes_[static_cast<std::size_t>(slotIndex)] - Now());
}

// Aim and executor are not looked at here, so a cast from a ready slot can still be refused.
bool SpellCaster::IsSlotReady(int slotIndex) const {
  return castingEnabled_ && GetSpell(slotIndex) && GetRemainingCooldown(slotIndex) <= 0.0f;
}

GameplayRejectionReason SpellCaster::ValidateAuthorizedCast(int slotIndex, const engine::Vec3& direction,
                                                            const RuntimeSpellState*& spell,
                                                            engine::Vec3& normalizedDirection) {
  using R = GameplayRejectionReason;
  // Both outputs get their refusal values first, so each early return below leaves them defined.
  spell = nullptr;
  normalizedDirection = aimDirection_;
  if (!InRange(slotIndex)) return R::InvalidSlot;
  if (!castingEnabled_) return R::ActionsDisabled;
  const RuntimeSpellState* state = GetRuntimeSpellState(slotIndex);
  if (!state || !state->Definition()) return R::SpellUnavailable;
  if (GetRemainingCooldown(slotIndex) > 0.0f) return R::CooldownActive;

  // A garbled aim (NaN, infinity, even in the height) is refused, never repaired.
  if (!engine::IsFinite(direction)) return R::InvalidAim;
  engine::Vec3 aim(direction.x, 0.0f, direction.z);
  // The comparison uses the squared length. An aim of (0, 5, 0) flattens to zero: a projectile
  // spell then takes the last aim, while blink keeps the zero vector and ends as InvalidAim.
  if (!NeedsExplicitAim(*state->Definition()) && PlanarSquaredLength(aim) < PlanarAimEpsilon) aim = aimDirection_;
  engine::Vec3 unit;
  if (!TryNormalizePlanar(aim, unit)) return R::InvalidAim;
  if (!FindExecutor(state)) return R::ExecutionFailed;
  spell = state;
  normalizedDirection = unit;
  return R::None;
}

SpellCastContext SpellCaster::MakeContext(const engine::Vec3& aim, ParticipantId id,
                                          engine::Ref<IGameplayAuthority> authority, std::int64_t castId) {
  SpellCastContext context;
  context.Caster = &Owner();
  const engine::Entity* spawn = projectileSpawn.Get();
  context.ProjectileSpawn = spawn ? &spawn->GetTransform() : nullptr;
  context.AimDirection = aim;
  context.CasterParticipantId = id;
  context.Authority = authority;
  context.CastId = castId;
  return context;
}

bool SpellCaster::TryExecuteAuthorizedCast(int slotIndex, const engine::Vec3& direction,
                                           ParticipantId casterParticipantId,
                                           engine::Ref<IGameplayAuthority> authority, std::int64_t castId) {
  const RuntimeSpellState* spell = nullptr;
  engine::Vec3 aim;
  if (ValidateAuthorizedCast(slotIndex, direction, spell, aim) != GameplayRejectionReason::None) return false;
  // Uses the normalised aim, so the fallback for later casts stays a flat unit vector.
  aimDirection_ = aim;
  ISpellExecutor* executor = FindExecutor(spell);
  if (!executor || !executor->TryExecute(*spell, MakeContext(aim, casterParticipantId, authority, castId))) return false;
  // Reached only after the executor succeeded, so a failed cast leaves the slot ready. The state
  // is read again here, so it must outlive the TryExecute call.
  nextReadyTimes_[static_cast<std::size_t>(slotIndex)] = Now() + spell->Cooldown();
  return true;
}

// Ignores the casting switch and the cooldown, so an indicator can show while the slot is not
// ready. Unlike a cast, it lets blink fall back on the last aim too, and it stores no aim. The
// invalid participant, null authority and cast id 0 mark a context that belongs to no real cast.
bool SpellCaster::TryGetPreviewDestination(int slotIndex, const engine::Vec3& direction, engine::Vec3& destination) {
  destination = engine::Vec3(0.0f);
  const RuntimeSpellState* spell = GetRuntimeSpellState(slotIndex);
  ISpellExecutor* executor = FindExecutor(spell);
  if (!executor) return false;
  const engine::Vec3 flat(direction.x, 0.0f, direction.z);
  const double squared = PlanarSquaredLength(flat);
  const engine::Vec3 aim = squared < PlanarAimEpsilon ? aimDirection_ : NormalizePlanarOrZero(flat);
  return executor->TryGetPreviewDestination(*spell, MakeContext(aim, ParticipantId::Invalid(), nullptr, 0), destination);
}

ISpellExecutor* SpellCaster::FindExecutor(const RuntimeSpellState* spell) {
  if (!spell) return nullptr;
  // Builds the list on demand when a lookup comes before OnWake.
  if (!executorsBuilt_) BuildExecutors();
  for (const auto& executor : executors_) {
    if (ISpellExecutor* e = executor.Get(); e && e->Supports(spell)) return e;
  }
  return nullptr;
}

}  // namespace game
