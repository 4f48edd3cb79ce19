#pragma once
// The component on every participant object that owns the per-slot cooldowns, the casting
// switch and the last aim, performs the caster-side checks of a cast and hands an authorised
// cast to the one executor that supports the slot's spell. Only the gameplay authority executes
// through it (ValidateAuthorizedCast, then TryExecuteAuthorizedCast under the new cast id);
// input, bots and the network layer only read it.
//
// Cooldowns run on the world's scaled game time, so they stop while an offline match is paused.
// Nothing here throws on bad input: refusals are a GameplayRejectionReason or false.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/contracts/GameplayRecords.h"
#include "game/spells/ISpellSlotCooldowns.h"

namespace game {

class ISpellExecutor;
class RuntimeSpellState;
class SpellDefinition;
class SpellLoadout;

class SpellCaster : public engine::Component, public ISpellSlotCooldowns {
 public:
  static constexpr float DirectionEpsilon = 0.0001f;
  static constexpr int SlotCount = 4;

  // Set when the scene is built: the slots (default: the sibling loadout, found on waking) and
  // where projectiles start (optional).
  engine::Ref<SpellLoadout> loadout;
  engine::Ref<engine::Entity> projectileSpawn;

  // Finds the loadout, adds the competitive and expansion executors and the spell-effect state
  // when missing (the projectile, area and movement executors belong on the participant
  // template), lists the executors and takes the object's ground facing as the last aim.
  void OnWake() override;

  bool CastingEnabled() const { return castingEnabled_; }
  // Raises CastingEnabledChanged only when the flag changes.
  void SetCastingEnabled(bool isEnabled);
  engine::Event<bool>& CastingEnabledChanged() { return castingEnabledChanged_; }

  // Scene set-up.
  void Configure(engine::Ref<SpellLoadout> configuredLoadout, engine::Ref<engine::Entity> spawnPoint);

  // Null for an index outside 0..3 and without a loadout.
  const SpellDefinition* GetSpell(int slotIndex) const;
  const RuntimeSpellState* GetRuntimeSpellState(int slotIndex) const;

  // Every slot ready at once (new loadout, respawn, round reset).
  void ResetCooldowns() override;
  // Starts the slot's cooldown now (a client, when the host confirms its cast); ignored for a
  // slot outside 0..3 or without a runtime state.
  void ApplyAcceptedCooldown(int slotIndex);
  // Seconds until the slot may cast again, never negative; 0 for an index outside 0..3.
  float GetRemainingCooldown(int slotIndex) const;
  // Casting on, a spell in the slot and no cooldown left.
  bool IsSlotReady(int slotIndex) const;
  // The last validated aim: unit length, y = 0.
  const engine::Vec3& LastAimDirection() const { return aimDirection_; }

  // The caster-side checks, first failure wins: InvalidSlot (outside 0..3), ActionsDisabled,
  // SpellUnavailable, CooldownActive, InvalidAim, ExecutionFailed (no executor). The aim loses
  // its height; a spell other than blink, the expansion spells and the shock casts along the
  // last aim when given none. A non-finite component or a ground length below 0.01 is
  // InvalidAim. On None, `spell` is the slot's state and `normalizedDirection` the unit aim;
  // otherwise `spell` is null and `normalizedDirection` the last aim.
  GameplayRejectionReason ValidateAuthorizedCast(int slotIndex, const engine::Vec3& direction,
                                                 const RuntimeSpellState*& spell, engine::Vec3& normalizedDirection);
  // Validates again, remembers the aim (even if execution then fails), runs the executor and on
  // success starts the slot's cooldown.
  bool TryExecuteAuthorizedCast(int slotIndex, const engine::Vec3& direction, ParticipantId casterParticipantId,
                                engine::Ref<IGameplayAuthority> authority, std::int64_t castId);
  // Where an aim indicator should point for this slot; false with a zero vector without a spell,
  // an executor or a preview.
  bool TryGetPreviewDestination(int slotIndex, const engine::Vec3& direction, engine::Vec3& destination);

  // The first executor, in component order, that supports the spell; null for none.
  ISpellExecutor* FindExecutor(const RuntimeSpellState* spell);

 private:
  static bool InRange(int slotIndex) { return static_cast<unsigned>(slotIndex) < static_cast<unsigned>(SlotCount); }
  void BuildExecutors();
  float Now() const;
  SpellCastContext MakeContext(const engine::Vec3& aim, ParticipantId id, engine::Ref<IGameplayAuthority> authority,
                               std::int64_t castId);

  std::array<float, SlotCount> nextReadyTimes_{};
  std::vector<engine::Ref<ISpellExecutor>> executors_;
  bool executorsBuilt_ = false;
  engine::Vec3 aimDirection_ = engine::Forward;
  bool castingEnabled_ = true;
  engine::Event<bool> castingEnabledChanged_;
};

}  // namespace game
