/*
 * Draws uniform numbers from a seeded engine; the static helpers forward to the current world's
 * instance.
 */
#include "engine/core/Random.h"

#include "engine/core/World.h"

namespace engine {

int Random::Int(int min, int max) {
  if (max <= min) return min;
  // The distribution includes both ends, hence max - 1: Int(0, 3) gives 0, 1 or 2.
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(engine_);
}

float Random::Float(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  const float v = d(engine_);
  return v > max ? max : v;
}

int Random::Range(int min, int max) { return World::Current().GetRandom().Int(min, max); }
float Random::Range(float min, float max) { return World::Current().GetRandom().Float(min, max); }

}  // namespace engine
