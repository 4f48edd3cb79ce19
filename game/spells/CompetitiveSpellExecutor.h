#pragma once
// Carries out the competitive kind (OrvelleShield, ElectricShock, TimeRewind) by handing the
// cast to the simulating authority's own operation; with any other authority the cast fails.
#include "engine/core/Component.h"
#include "game/spells/ISpellExecutor.h"

namespace game {

class CompetitiveSpellExecutor : public engine::Component, public ISpellExecutor {
 public:
  bool Supports(const RuntimeSpellState* spell) const override;
  bool TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) override;
};

}  // namespace game
