#pragma once
// Implemented by the component that times a participant's slot cooldowns (the spell caster).
// SpellLoadout calls it on its own object whenever a new choice is applied, so a new loadout
// is ready to cast at once.
namespace game {

class ISpellSlotCooldowns {
 public:
  virtual ~ISpellSlotCooldowns() = default;
  virtual void ResetCooldowns() = 0;
};

}  // namespace game
