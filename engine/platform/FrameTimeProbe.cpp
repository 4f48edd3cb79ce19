/*
 * Drives an application's frames in a tight loop, times each on the steady clock and reduces the
 * samples to a report. Warm-up frames run first and leave no sample. Waiting for the GPU before
 * the first sample and inside each one keeps one frame's queued work out of the next one's time.
 */
#include "engine/platform/FrameTimeProbe.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

#include "engine/core/Application.h"
#include "engine/render/RenderSystem.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Waits for the GPU only when a real device draws (a null device has no context).
void Finish(Application& app) {
  if (!app.GetWorld().Slot<engine::RenderSystem>().IsHeadless()) glFinish();
}

}  // namespace

std::string FrameTimeReport::Describe() const {
  char text[160];
  std::snprintf(text, sizeof text, "mean %.2f ms, median %.2f ms, 95th percentile %.2f ms, worst %.2f ms over %lld frames",
                meanMs, medianMs, p95Ms, worstMs, static_cast<long long>(frames));
  return text;
}

FrameTimeReport FrameTimeProbe::Measure(Application& app, std::int64_t warmup, std::int64_t frames) {
  using Clock = std::chrono::steady_clock;
  for (std::int64_t i = 0; i < warmup; ++i) app.Frame(1.0 / 60.0);
  Finish(app);
  std::vector<double> times;
  // A negative count would become a huge size in the cast, so it reserves nothing.
  times.reserve(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)));
  for (std::int64_t i = 0; i < frames; ++i) {
    const Clock::time_point start = Clock::now();
    app.Frame(1.0 / 60.0);
    Finish(app);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  FrameTimeReport report;
  report.frames = static_cast<std::int64_t>(times.size());
  if (times.empty()) return report;
  report.meanMs = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
  std::sort(times.begin(), times.end());
  // With 600 sorted samples the median is index 300, the upper of the middle two, and the 95th
  // percentile index 570.
  report.medianMs = times[times.size() / 2];
  report.p95Ms = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  report.worstMs = times.back();
  return report;
}

}  // namespace engine
