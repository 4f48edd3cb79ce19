#include "game/presentation/OrvelleDuelistVisual.h"

namespace game {

engine::Transform* OrvelleDuelistVisual::RightHandSpellAnchor() const { return nullptr; }
void OrvelleDuelistVisual::PlayCast(SpellId) {}
void OrvelleDuelistVisual::PlayForceOrbCast() {}
void OrvelleDuelistVisual::PlayRepulseCast() {}
void OrvelleDuelistVisual::PlayBlinkArrival() {}
void OrvelleDuelistVisual::PlayHit(const engine::Vec3&, float) {}
void OrvelleDuelistVisual::PlayElimination() {}

}  // namespace game
