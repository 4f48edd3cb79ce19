#pragma once
// Seedable uniform random source. Each world has one (World::GetRandom()); the static helpers
// draw from the current world's.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint32_t seed = 5489u) : engine_(seed) {}

  void Seed(std::uint32_t seed) { engine_.seed(seed); }
  // Integer in [min, max); min when the range is empty.
  int Int(int min, int max);
  // Float in [min, max].
  float Float(float min, float max);
  // Float in [0, 1].
  float Value() { return Float(0.0f, 1.0f); }

  static int Range(int min, int max);
  static float Range(float min, float max);

 private:
  std::mt19937 engine_;
};

}  // namespace engine
