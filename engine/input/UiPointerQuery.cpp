/*
 * Resolves the pointer query stored in the current world's slot.
 */
#include "engine/input/UiPointerQuery.h"

#include "engine/core/World.h"

namespace engine {

UiPointerQuery& UiPointerQuery::Current() { return World::Current().Slot<UiPointerQuery>(); }

}  // namespace engine
