/*
 * Returns the instance in the current world's slot, looked up on each call.
 */
#include "game/input/UiPointerQuery.h"

#include "engine/core/World.h"

namespace game {

UiPointerQuery& UiPointerQuery::Current() { return engine::World::Current().Slot<UiPointerQuery>(); }

}  // namespace game
