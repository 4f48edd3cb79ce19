/*
 * Looks up the current world's instance afresh on each call.
 */
#include "engine/platform/RunningPlatform.h"

#include "engine/core/World.h"

namespace engine {

RunningPlatform& RunningPlatform::Current() { return World::Current().Slot<RunningPlatform>(); }

}  // namespace engine
