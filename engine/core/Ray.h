#pragma once
// A half-line: an origin and a unit direction. Cameras make them from screen points and the
// physics queries take them.
#include "engine/core/Math.h"

namespace engine {

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};

  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
