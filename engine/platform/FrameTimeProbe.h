#pragma once
// Times whole frames of a running application back to back — update, drawing, the GPU's work
// (waited for) and the swap — with no pacing in between, and sums them up. A figure for
// people, not a gate: nothing fails on a slow machine.
#include <cstdint>
#include <string>

namespace engine {

class Application;

struct FrameTimeReport {
  std::int64_t frames = 0;
  double meanMs = 0.0;
  double medianMs = 0.0;
  double p95Ms = 0.0;
  double worstMs = 0.0;

  // "mean 4.1 ms, median 4.0 ms, 95th percentile 4.9 ms, worst 6.2 ms over 600 frames"
  std::string Describe() const;
};

struct FrameTimeProbe {
  // Runs `warmup` frames untimed, then `frames` timed frames of 1/60 s of game time each.
  static FrameTimeReport Measure(Application& app, std::int64_t warmup, std::int64_t frames);
};

}  // namespace engine
