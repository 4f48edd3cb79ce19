#pragma once
// The four spell slots of a participant (slot 0 the primary "Fire Orb", 1 to 3 the chosen
// secondaries) and one RuntimeSpellState per filled slot, which carries the upgrades won this
// match. Open until LockSelection(); then TryAssign and Configure refuse changes for the rest of
// the component's life, while replicated choices, upgrades and resets still apply.
//
// Runtime states always match the slots one for one: every change of a slot rebuilds them at
// level 1, dropping upgrades. Pointers returned by GetRuntimeSpellState stay valid until the
// next change of the slots.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "game/contracts/GameMode.h"
#include "game/spells/PlayerLoadout.h"
#include "game/spells/RuntimeSpellState.h"

namespace game {

class SpellCatalog;
class SpellDefinition;
class SpellUpgradeDefinition;

class SpellLoadout : public engine::Component {
 public:
  static constexpr int SlotCount = 4;
  using Slots = std::array<std::shared_ptr<const SpellDefinition>, SlotCount>;

  void OnWake() override;

  // Null for an empty slot and for an index outside 0..3.
  const SpellDefinition* GetSpell(int slotIndex) const;
  RuntimeSpellState* GetRuntimeSpellState(int slotIndex);
  const RuntimeSpellState* GetRuntimeSpellState(int slotIndex) const;
  // The slot's runtime level, 0 without a runtime state.
  std::int32_t SlotLevel(int slotIndex) const;

  // The last applied choice.
  const PlayerLoadout& Choices() const { return choices_; }
  bool SelectionLocked() const { return selectionLocked_; }

  // Validates the choice for the mode and applies it; false (nothing changed) when locked,
  // without a catalog or when the catalog refuses it.
  bool TryAssign(const PlayerLoadout& choices, const SpellCatalog* catalog, GameMode mode);
  // Applies an already validated choice, locked or not: slot 0 gets FireOrb's definition and
  // slots 1..3 the secondaries' (a slot stays empty when the catalog lacks the id), fresh
  // runtime states replace the old ones, and a cooldown owner on this object becomes ready.
  void ApplyReplicatedChoices(const PlayerLoadout& choices, const SpellCatalog& catalog);
  void LockSelection() { selectionLocked_ = true; }
  // Scene set-up: the four slot definitions directly; false when locked.
  bool Configure(Slots slots);

  // The first slot whose definition is the spell; -1 for None or when no slot holds it.
  int FindSlot(SpellId id) const;
  // The slot of the upgrade's target spell when it names one (-1 when the loadout lacks it),
  // else its target slot index unchanged (no range check); -1 for a null upgrade.
  int ResolveUpgradeSlot(const SpellUpgradeDefinition* upgrade) const;
  int ResolveUpgradeSlot(const SpellUpgradeDefinition& upgrade) const { return ResolveUpgradeSlot(&upgrade); }
  // Applies an upgrade the caller has already checked was offered; false when the resolved slot
  // has no runtime state or the state refuses it.
  bool ApplyAuthorizedUpgrade(const SpellUpgradeDefinition* upgrade);
  bool ApplyAuthorizedUpgrade(const SpellUpgradeDefinition& upgrade) { return ApplyAuthorizedUpgrade(&upgrade); }
  // Every runtime state back to level 1 without bonuses (a new match).
  void ResetRuntimeStates();

 private:
  static bool InRange(int slotIndex) { return static_cast<unsigned>(slotIndex) < static_cast<unsigned>(SlotCount); }
  void EnsureRuntimeStates();
  void RebuildRuntimeStates();

  Slots slots_{};
  std::array<std::unique_ptr<RuntimeSpellState>, SlotCount> runtimeStates_{};
  PlayerLoadout choices_;
  bool selectionLocked_ = false;
};

}  // namespace game
