#include "game/presentation/OrvelleDuelistVisual.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"

namespace game {

void OrvelleDuelistVisual::ConfigureIdentity(bool isHumanPlayer, engine::Transform* configuredNameplate) {
  localIdentity_ = isHumanPlayer;
  nameplate_ = configuredNameplate ? engine::RefTo(&configuredNameplate->Owner()) : engine::Ref<engine::Entity>{};
}

void OrvelleDuelistVisual::ConfigureHierarchy(engine::Transform*, engine::Transform*, engine::Transform*,
                                              engine::Transform*, engine::Transform*, engine::Transform*,
                                              engine::Transform*, engine::Entity*,
                                              std::vector<engine::Ref<engine::Renderer>> renderers) {
  presentationRenderers_ = std::move(renderers);
}

engine::Transform* OrvelleDuelistVisual::RightHandSpellAnchor() const { return nullptr; }
void OrvelleDuelistVisual::PlayCast(SpellId) {}
void OrvelleDuelistVisual::PlayForceOrbCast() {}
void OrvelleDuelistVisual::PlayRepulseCast() {}
void OrvelleDuelistVisual::PlayBlinkArrival() {}
void OrvelleDuelistVisual::PlayHit(const engine::Vec3&, float) {}
void OrvelleDuelistVisual::PlayElimination() {}

}  // namespace game
