#pragma once
// A development aid that makes a real link behave like a slow one: what the transport received
// is held back by a lag with jitter, and a share is "lost" under the in-memory network's rules.
// Reliable traffic is never dropped: each loss costs one resend interval and later reliable
// traffic of the same peer waits behind it, so it still arrives in order, exactly once.
// Unreliable datagrams are dropped outright by the loss and may overtake one another. Connect
// and disconnect events travel as reliable traffic; nothing of a peer follows its disconnect.
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "netcode/NetworkTransport.h"

namespace netcode {

// Also the world slot the game's launch options fill for the ENet transport.
struct LinkConditionerSettings {
  double lagSeconds = 0.0;
  double jitterSeconds = 0.0;  // each datagram's lag varies uniformly by ± this
  double loss = 0.0;           // 0..1
  bool Active() const { return lagSeconds > 0.0 || jitterSeconds > 0.0 || loss > 0.0; }
};

class LinkConditioner {
 public:
  explicit LinkConditioner(std::uint32_t seed = 1) : rng_(seed) {}

  // Out-of-range values are clamped: negative times to 0, the loss to 0..1.
  void Configure(const LinkConditionerSettings& settings);
  const LinkConditionerSettings& Settings() const { return settings_; }
  bool Active() const { return settings_.Active(); }

  // Holds `event`, received at `now` (seconds), until its release time (or drops it).
  void Push(TransportEvent event, double now);
  // The earliest held event due by `now`, in release order.
  bool Pop(double now, TransportEvent& out);
  std::size_t Held() const { return held_.size(); }
  std::uint64_t Dropped() const { return dropped_; }
  void Clear();

 private:
  struct Pending {
    double at = 0.0;
    std::uint64_t order = 0;
    TransportEvent event;
  };
  double Lag();

  LinkConditionerSettings settings_;
  std::mt19937 rng_;
  std::vector<Pending> held_;
  std::map<PeerId, double> lastReliableAt_;
  std::map<PeerId, bool> closed_;
  std::uint64_t order_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace netcode
