#pragma once
// A client's estimate of the host's clock. Each sample is (host time + half the round trip) −
// local time, taken from a stamped answer; the estimate follows the mean of the samples with the shortest
// round trips among the recent ones (least queueing, so the most symmetric), slewing towards it at
// a tenth of real time and jumping only forward when it is far off. What it reads never goes
// backwards.
#include <array>
#include <cstddef>

namespace netcode {

class ServerClock {
 public:
  void Reset();
  // The first estimate (the join's answer); valid from then on.
  void Begin(double offset, double now);
  void AddSample(double offset, double roundTrip);
  // Moves the estimate on to local time `now`; call once per frame.
  void Update(double now);
  // The estimated host time at local time `now`, never less than an earlier reading.
  double Read(double now);
  bool Valid() const { return valid_; }
  double Offset() const { return offset_; }

 private:
  static constexpr std::size_t Window = 32;
  struct Sample {
    double offset = 0;
    double roundTrip = 0;
  };
  std::array<Sample, Window> samples_{};
  std::size_t count_ = 0, next_ = 0;
  double offset_ = 0;
  double lastUpdate_ = 0;
  double lastRead_ = 0;
  bool valid_ = false;
};

// A smoothed round-trip time.
class RoundTrip {
 public:
  void Add(double seconds) {
    smoothed_ = smoothed_ <= 0 ? seconds : smoothed_ + (seconds - smoothed_) * 0.125;
    last_ = seconds;
  }
  double Smoothed() const { return smoothed_; }
  double Last() const { return last_; }

 private:
  double smoothed_ = 0;
  double last_ = 0;
};

}  // namespace netcode
