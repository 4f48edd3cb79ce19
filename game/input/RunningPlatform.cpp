/*
 * Returns the instance in the current world's slot, looked up on each call.
 */
#include "game/input/RunningPlatform.h"

#include "engine/core/World.h"

namespace game {

RunningPlatform& RunningPlatform::Current() { return engine::World::Current().Slot<RunningPlatform>(); }

}  // namespace game
