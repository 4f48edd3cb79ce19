#pragma once
// Settings of the running application that game code changes, kept per world. The real-time
// loop of the platform reads them every frame.
#include "engine/core/World.h"

namespace engine {

struct ApplicationSettings {
  static constexpr int DefaultTargetFrameRate = 60;

  static ApplicationSettings& Current() { return World::Current().Slot<ApplicationSettings>(); }

  // Frames per second the loop aims for; 0 or less runs as fast as the machine allows.
  int targetFrameRate = DefaultTargetFrameRate;
};

}  // namespace engine
