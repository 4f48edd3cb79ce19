/*
 * Judges each spell from the passed situation alone and keeps no state. Both switches must list
 * the same spells, or CastsFromSecondarySlot will disagree with ShouldCast.
 */
#include "game/gameplay/bots/BotCastRules.h"

#include <algorithm>

namespace game::BotCastRules {

bool ShouldCast(SpellId spell, const Situation& s) {
  const float d = s.distance;
  switch (spell) {
    case SpellId::OrvelleShield:
      return d < ShieldDistance && s.chance < ShieldChance;
    case SpellId::ElectricShock:
      return d <= s.shockRange;
    case SpellId::TimeRewind:
      return s.selfHasHealth && (s.selfVoidExposed || s.selfHealth < RewindHealth) && s.rewindValid;
    case SpellId::GravityWell:
      // A cast range of 10 with radius 3 allows 7 to 10. With range 3 and radius 3 the lower bound
      // would be 0, so the minimum of 0.75 applies.
      return std::max(GravityWellMinimumDistance, s.castRange - s.radius) <= d && d <= s.castRange;
    case SpellId::RicochetOrb:
    case SpellId::Splitter:
      return d <= s.castRange;
    case SpellId::RiftSwap:
      // A target without health fails the rule, since its exposure is then unknown.
      return s.selfHasHealth && s.selfVoidExposed && d <= s.castRange && s.targetHasHealth && !s.targetVoidExposed;
    case SpellId::Meteor:
      return MeteorMinimumDistance < d && d <= s.castRange;
    default:
      return false;
  }
}

bool CastsFromSecondarySlot(SpellId spell) {
  switch (spell) {
    case SpellId::OrvelleShield:
    case SpellId::ElectricShock:
    case SpellId::TimeRewind:
    case SpellId::GravityWell:
    case SpellId::RicochetOrb:
    case SpellId::Splitter:
    case SpellId::RiftSwap:
    case SpellId::Meteor:
      return true;
    default:
      return false;
  }
}

}  // namespace game::BotCastRules
