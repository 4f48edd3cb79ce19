#pragma once
// Per-world points in the frame where engine layers above the core join in without the
// Application knowing them (a world slot). BeforeUpdate is raised every frame after the physics
// steps and just before the OnFrame pass: the UI event system dispatches pointer and keyboard
// events there, so that OnFrame code sees the effects of this frame's clicks.
// Animate runs after the OnFrame pass (and the sequences it wakes) and before OnAfterFrame: the
// animation layer poses its hierarchies there, so after-frame code layers motion on top. It is
// one plain function (set by that layer), so calling it every frame allocates nothing.
// NetworkReceive runs after the platform events and before the physics steps (received state
// is in place for the steps); NetworkSend runs after the after-frame pass and before rendering
// (what the frame wrote goes out the same frame).
#include <functional>

#include "engine/core/Event.h"

namespace engine {

struct FrameHooks {
  Event<> BeforeUpdate;
  std::function<void()> Animate;
  Event<> NetworkReceive;
  Event<> NetworkSend;
};

}  // namespace engine
