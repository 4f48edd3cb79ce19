#pragma once
// Carries out the expansion kind through the simulating authority: the gravity well and the
// meteor are placed by the authority; the ricochet orb, the rift swap and the splitter get a
// ledger entry from the authority and fly as projectiles spawned by the sibling
// ProjectileSpellExecutor (the cast fails without one, and its entry is released again).
// With any other authority the cast fails.
#include "engine/core/Component.h"
#include "game/spells/ISpellExecutor.h"

namespace game {

class ExpansionSpellExecutor : public engine::Component, public ISpellExecutor {
 public:
  bool Supports(const RuntimeSpellState* spell) const override;
  bool TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) override;
  // The caster's position plus the ground aim times the runtime cast range. True only for the
  // placed spells (gravity well, meteor); the projectiles fill the point but answer false.
  bool TryGetPreviewDestination(const RuntimeSpellState& spell, const SpellCastContext& context,
                                engine::Vec3& destination) override;
};

}  // namespace game
