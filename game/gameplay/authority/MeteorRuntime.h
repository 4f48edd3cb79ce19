#pragma once
// One pending meteor: it lands on its centre at ImpactAt and strikes every other wizard within
// its radius. It keeps its cast record alive until it lands or is dropped.
#include <cstdint>

#include "engine/core/Math.h"
#include "game/contracts/ParticipantId.h"

namespace game {

struct MeteorRuntime {
  ParticipantId Owner;
  std::int64_t CastId = 0;
  engine::Vec3 Center{0.0f};
  float Radius = 0.0f;
  double ImpactAt = 0.0;  // spell-clock seconds

  bool Due(double now) const { return now >= ImpactAt; }
};

}  // namespace game
