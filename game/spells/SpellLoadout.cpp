/*
 * Keeps the spell definitions of a fixed set of slots together with the runtime states built from
 * them. slots_ and runtimeStates_ are parallel arrays, so the code that replaces slots_ rebuilds
 * the states straight after. TryAssign validates a player's choices and passes the result to
 * ApplyReplicatedChoices, while Configure sets definitions directly; the selection lock stops
 * these two but not a direct call to ApplyReplicatedChoices. Upgrades go to the state of the slot
 * they resolve to.
 */
#include "game/spells/SpellLoadout.h"

#include "engine/core/Entity.h"
#include "game/spells/ISpellSlotCooldowns.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {

void SpellLoadout::OnWake() { EnsureRuntimeStates(); }

const SpellDefinition* SpellLoadout::GetSpell(int slotIndex) const {
  return InRange(slotIndex) ? slots_[static_cast<std::size_t>(slotIndex)].get() : nullptr;
}

RuntimeSpellState* SpellLoadout::GetRuntimeSpellState(int slotIndex) {
  return InRange(slotIndex) ? runtimeStates_[static_cast<std::size_t>(slotIndex)].get() : nullptr;
}

const RuntimeSpellState* SpellLoadout::GetRuntimeSpellState(int slotIndex) const {
  return InRange(slotIndex) ? runtimeStates_[static_cast<std::size_t>(slotIndex)].get() : nullptr;
}

std::int32_t SpellLoadout::SlotLevel(int slotIndex) const {
  const RuntimeSpellState* state = GetRuntimeSpellState(slotIndex);
  return state ? state->Level() : 0;
}

bool SpellLoadout::TryAssign(const PlayerLoadout& choices, const SpellCatalog* catalog, GameMode mode) {
  if (selectionLocked_ || !catalog) return false;
  // Validation writes to a local, so a refused choice leaves the current loadout as it was.
  PlayerLoadout validated;
  if (!catalog->TryValidate(choices.CopySecondaries(), mode, validated)) return false;
  ApplyReplicatedChoices(validated, *catalog);
  return true;
}

void SpellLoadout::ApplyReplicatedChoices(const PlayerLoadout& choices, const SpellCatalog& catalog) {
  choices_ = choices;
  for (int slot = 0; slot < SlotCount; ++slot) {
    const SpellCatalogEntry* entry = catalog.Find(choices.At(slot));
    // A choice the catalog does not find empties its slot.
    slots_[static_cast<std::size_t>(slot)] = entry ? entry->definition : nullptr;
  }
  RebuildRuntimeStates();
  // A component that never woke has no cooldowns running (and may not be attached yet).
  if (IsAwake()) {
    if (auto* cooldowns = Find<ISpellSlotCooldowns>()) cooldowns->ResetCooldowns();
  }
}

bool SpellLoadout::Configure(Slots slots) {
  if (selectionLocked_) return false;
  slots_ = std::move(slots);
  RebuildRuntimeStates();
  return true;
}

int SpellLoadout::FindSlot(SpellId id) const {
  // A definition whose text id is unknown can have StableId None; without this test a search for
  // None would return its slot.
  if (id == SpellId::None) return -1;
  for (int slot = 0; slot < SlotCount; ++slot) {
    const SpellDefinition* definition = GetSpell(slot);
    if (definition && definition->StableId() == id) return slot;
  }
  return -1;
}

int SpellLoadout::ResolveUpgradeSlot(const SpellUpgradeDefinition* upgrade) const {
  if (!upgrade) return -1;
  // A target spell takes precedence: when it is not carried the result is -1, with no fallback to
  // the slot index.
  if (upgrade->TargetSpellId() != SpellId::None) return FindSlot(upgrade->TargetSpellId());
  return upgrade->TargetSlotIndex();
}

bool SpellLoadout::ApplyAuthorizedUpgrade(const SpellUpgradeDefinition* upgrade) {
  if (!upgrade) return false;
  RuntimeSpellState* state = GetRuntimeSpellState(ResolveUpgradeSlot(upgrade));
  return state && state->ApplyUpgrade(upgrade);
}

void SpellLoadout::ResetRuntimeStates() {
  EnsureRuntimeStates();
  for (auto& state : runtimeStates_) {
    if (state) state->Reset();
  }
}

void SpellLoadout::EnsureRuntimeStates() {
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    const RuntimeSpellState* state = runtimeStates_[slot].get();
    const SpellDefinition* held = state ? state->Definition() : nullptr;
    // The second test catches a state without a definition over an empty slot, where both pointers
    // are null and compare equal.
    if (held != slots_[slot].get() || (state == nullptr) != (slots_[slot] == nullptr)) {
      RebuildRuntimeStates();
      return;
    }
  }
}

void SpellLoadout::RebuildRuntimeStates() {
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    // Replaces the state objects, so pointers obtained earlier from GetRuntimeSpellState no longer
    // point to a live object.
    runtimeStates_[slot] = slots_[slot] ? std::make_unique<RuntimeSpellState>(slots_[slot]) : nullptr;
  }
}

}  // namespace game
