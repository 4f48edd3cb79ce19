/*
 * Checks that a cast is of the competitive kind and forwards it to the authority, whose answer
 * becomes the result.
 */
#include "game/spells/CompetitiveSpellExecutor.h"

#include "game/contracts/IGameplayAuthority.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/ISpellAuthority.h"
#include "game/spells/RuntimeSpellState.h"

namespace game {

bool CompetitiveSpellExecutor::Supports(const RuntimeSpellState* spell) const {
  return spell && spell->Definition() && spell->Definition()->As<CompetitiveSpellDefinition>();
}

bool CompetitiveSpellExecutor::TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) {
  // Gives null both for a missing authority and for one that does not implement ISpellAuthority,
  // so a single test covers the two.
  auto* authority = dynamic_cast<ISpellAuthority*>(context.Authority.Get());
  if (!authority || !Supports(&spell)) return false;
  return authority->ExecuteCompetitiveSpell(context.CasterParticipantId, context.CastId, &spell, context.AimDirection);
}

}  // namespace game
