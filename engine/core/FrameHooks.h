#pragma once
// Per-world points in the frame where engine layers above the core join in without the
// Application knowing them (a world slot). BeforeUpdate is raised every frame after the physics
// steps and just before the OnFrame pass: the UI event system dispatches pointer and keyboard
// events there, so that OnFrame code sees the effects of this frame's clicks.
#include "engine/core/Event.h"

namespace engine {

struct FrameHooks {
  Event<> BeforeUpdate;
};

}  // namespace engine
