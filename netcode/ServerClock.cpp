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
  const Sample* best = &samples_[0];
  for (std::size_t i = 1; i < count_; ++i) {
    if (samples_[i].roundTrip < best->roundTrip) best = &samples_[i];
  }
  const double error = best->offset - offset_;
  if (error > 0.25) {
    offset_ = best->offset;  // far behind: jump forward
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
