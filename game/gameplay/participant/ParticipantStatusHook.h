#pragma once
// What a participant's health component calls when it wakes, so that the interface layer can
// add its overhead status bars without the gameplay layer knowing them (a world slot; empty
// unless the interface registers one).
#include <functional>

#include "engine/core/World.h"

namespace engine {
class Entity;
}

namespace game {

struct ParticipantStatusHook {
  std::function<void(engine::Entity& participant)> onHealthWake;

  static ParticipantStatusHook& Current() { return engine::World::Current().Slot<ParticipantStatusHook>(); }
};

}  // namespace game
