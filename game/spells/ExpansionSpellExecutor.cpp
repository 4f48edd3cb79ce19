/*
 * Routes an authorised cast by the stable id of its definition. Two ids go straight to an
 * authority call; the other supported ids take a two-step path in which the authority first fills
 * a ProjectileSpawnResult and the sibling executor then launches it. The spell, cast id and aim
 * pass through unchanged, and nothing is kept between calls. The preview works from the caster's
 * transform and does not ask the authority.
 */
#include "game/spells/ExpansionSpellExecutor.h"

#include "engine/core/Entity.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/spells/ExpansionSpellDefinition.h"
#include "game/spells/ISpellAuthority.h"
#include "game/spells/PlanarAim.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/RuntimeSpellState.h"

namespace game {

bool ExpansionSpellExecutor::Supports(const RuntimeSpellState* spell) const {
  return spell && spell->Definition() && spell->Definition()->As<ExpansionSpellDefinition>();
}

bool ExpansionSpellExecutor::TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) {
  // The cast gives null both for a missing authority and for one of another type, so the one test
  // below covers both.
  auto* authority = dynamic_cast<ISpellAuthority*>(context.Authority.Get());
  if (!authority || !Supports(&spell)) return false;
  const ParticipantId caster = context.CasterParticipantId;
  switch (spell.Definition()->StableId()) {
    case SpellId::GravityWell:
      return authority->TryCreateGravityWell(caster, context.CastId, &spell, context.AimDirection);
    case SpellId::Meteor:
      return authority->TryCreateMeteor(caster, context.CastId, &spell, context.AimDirection);
    default:
      break;
  }
  // Looked up before the authority makes an entry, so a missing sibling returns with nothing to
  // release.
  auto* projectiles = Find<ProjectileSpellExecutor>();
  if (!projectiles) return false;
  ProjectileSpawnResult spawn;
  if (!authority->TryCreateExpansionProjectile(caster, context.CastId, &spell, context.AimDirection,
                                               context.ProjectileSpawn, spawn)) {
    return false;
  }
  if (projectiles->SpawnPreparedProjectile(spawn, context)) return true;
  // Nothing flies for this entry: it must not count against the splitter limit.
  if (IGameplayAuthority* gameplay = context.Authority.Get()) gameplay->ReleaseProjectile(spawn.ProjectileId);
  return false;
}

bool ExpansionSpellExecutor::TryGetPreviewDestination(const RuntimeSpellState& spell, const SpellCastContext& context,
                                                      engine::Vec3& destination) {
  destination = engine::Vec3(0.0f);
  engine::Vec3 aim;
  if (!Supports(&spell) || !TryNormalizePlanar(context.AimDirection, aim)) return false;
  const engine::Entity* caster = context.Caster.Get();
  const engine::Vec3 origin = caster ? caster->GetTransform().Position() : engine::Vec3(0.0f);
  // With a caster at (1, 0, 2), a unit aim of (0, 0, 1) and a range of 6 the point is (1, 0, 8).
  // Without a caster the range is measured from the world origin.
  destination = origin + aim * spell.CastRange();
  const SpellId id = spell.Definition()->StableId();
  return id == SpellId::GravityWell || id == SpellId::Meteor;
}

}  // namespace game
