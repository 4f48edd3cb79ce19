#include "game/presentation/DuelistAnimation.h"

#include "engine/core/World.h"

namespace game {
namespace {
float Now() { return engine::World::Current().GetTime().GameTime(); }
}  // namespace

void DuelistAnimation::PlayCast(SpellId spell) {
  rewinding_ = spell == SpellId::TimeRewind;
  actionUntil_ = Now() + (rewinding_ ? 0.45f : 0.26f);
}

bool DuelistAnimation::IsRewinding() const { return rewinding_ && Now() < actionUntil_; }

}  // namespace game
