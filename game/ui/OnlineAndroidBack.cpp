/*
 * Stores the last consumed frame in a per-world slot and compares it with the current frame count
 * on each read, so a consumption expires by itself when the frame advances and needs no reset.
 */
#include "game/ui/OnlineAndroidBack.h"

#include <cstdint>

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace game {
namespace {

struct BackState {
  // Tells an untouched state from a press consumed in frame 0, as consumedFrame also starts at 0.
  bool consumedAny = false;
  std::uint64_t consumedFrame = 0;
};

}  // namespace

bool OnlineAndroidBack::WasPressedThisFrame() {
  engine::World& world = engine::World::Current();
  const BackState& state = world.Slot<BackState>();
  if (state.consumedAny && state.consumedFrame == world.GetTime().FrameCount()) return false;
  const engine::Input* input = world.FindSlot<engine::Input>();
  return input && input->WasPressedThisFrame(engine::Key::Escape);
}

void OnlineAndroidBack::Consume() {
  engine::World& world = engine::World::Current();
  BackState& state = world.Slot<BackState>();
  state.consumedAny = true;
  state.consumedFrame = world.GetTime().FrameCount();
}

bool OnlineAndroidBack::TryConsume() {
  if (!WasPressedThisFrame()) return false;
  Consume();
  return true;
}

}  // namespace game
