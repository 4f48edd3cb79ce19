#include "netcode/ServerClock.h"

#include <algorithm>
#include <cmath>

namespace netcode {

void ServerClock::Reset() { *this = ServerClock{}; }

void ServerClock::Begin(double offset, double now) {
  Reset();
  offset_ = offset;
  lastUpdate_ = now;
  valid_ = true;
}

void ServerClock::AddSample(double offset, double roundTrip) {
  if (!std::isfinite(offset) || !std::isfinite(roundTrip) || roundTrip < 0) return;
  samples_[next_] = Sample{offset, roundTrip};
  next_ = (next_ + 1) % Window;
  count_ = std::min(count_ + 1, Window);
}

void ServerClock::Update(double now) {
  if (!valid_) return;
  const double dt = std::max(0.0, now - lastUpdate_);
  lastUpdate_ = now;
  if (count_ == 0) return;
  // The mean offset of the quarter of recent samples with the shortest round trips: short trips
  // queued least (so are the most symmetric), and the mean smooths the frame-sized steps at
  // which both ends read their clocks.
  std::array<Sample, Window> sorted = samples_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count_),
            [](const Sample& a, const Sample& b) { return a.roundTrip < b.roundTrip; });
  const std::size_t used = std::max<std::size_t>(1, count_ / 4);
  double target = 0;
  for (std::size_t i = 0; i < used; ++i) target += sorted[i].offset;
  target /= static_cast<double>(used);
  const double error = target - offset_;
  if (error > 0.25) {
    offset_ = target;  // far behind: jump forward
    return;
  }
  const double step = 0.1 * dt + 1e-4;
  offset_ += std::clamp(error, -step, step);
}

double ServerClock::Read(double now) {
  if (!valid_) return 0;
  lastRead_ = std::max(lastRead_, now + offset_);
  return lastRead_;
}

}  // namespace netcode
