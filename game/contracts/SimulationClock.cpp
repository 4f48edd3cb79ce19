/*
 * Chooses a time source for the current world: an installed network function wins, otherwise the
 * world's own game time answers.
 */
#include "game/contracts/SimulationClock.h"

#include "engine/core/World.h"

namespace game {
namespace {
struct ClockSlot {
  std::function<double()> network;
};
}  // namespace

double SimulationClock::Now() {
  engine::World& world = engine::World::Current();
  // Both the slot and its function are tested, because clearing the source leaves the slot in
  // place with an empty function.
  if (auto* slot = world.FindSlot<ClockSlot>(); slot && slot->network) return slot->network();
  return world.GetTime().GameTimeAsDouble();
}

bool SimulationClock::IsNetworked() {
  auto* slot = engine::World::Current().FindSlot<ClockSlot>();
  return slot && slot->network;
}

void SimulationClock::SetNetworkSource(std::function<double()> source) {
  engine::PerWorld<ClockSlot>::Get().network = std::move(source);
}

void SimulationClock::ClearNetworkSource() { engine::PerWorld<ClockSlot>::Get().network = nullptr; }

}  // namespace game
