/*
 * Delays and drops incoming transport events to imitate a slow link. Push stamps each event with a
 * release time and a running number, and Pop hands out the due ones, earliest first. The caller
 * supplies the time to both, so both must use the same clock. Per-peer maps keep reliable events
 * in order and end a peer's stream at its disconnect.
 */
#include "netcode/LinkConditioner.h"

#include <algorithm>
#include <cmath>

namespace netcode {

namespace {
// NaN and infinity also become 0, so the release times are computed from finite settings.
double NonNegative(double value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; }
}  // namespace

void LinkConditioner::Configure(const LinkConditionerSettings& settings) {
  settings_.lagSeconds = NonNegative(settings.lagSeconds);
  settings_.jitterSeconds = NonNegative(settings.jitterSeconds);
  settings_.loss = std::min(1.0, NonNegative(settings.loss));
}

double LinkConditioner::Lag() {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double j = settings_.jitterSeconds > 0.0 ? (unit(rng_) * 2.0 - 1.0) * settings_.jitterSeconds : 0.0;
  return std::max(0.0, settings_.lagSeconds + j);
}

void LinkConditioner::Push(TransportEvent event, double now) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const bool reliable = event.kind != TransportEvent::Kind::Data || event.channel == Channel::Reliable;
  double& lastReliable = lastReliableAt_[event.peer];
  Pending held;
  if (reliable) {
    double penalty = 0.0;
    // A lag of 0.1 s makes each lost try cost 0.22 s. The cap of 20 tries ends the loop even at a
    // loss of 1.
    const double resend = std::max(0.03, 2.0 * settings_.lagSeconds + 0.02);
    for (int tries = 0; tries < 20 && settings_.loss > 0.0 && unit(rng_) < settings_.loss; ++tries) penalty += resend;
    // The maximum can give two reliable events the same time; Pop then releases them by `order`.
    held.at = std::max(lastReliable, now + Lag() + penalty);
    lastReliable = held.at;
  } else {
    if (settings_.loss > 0.0 && unit(rng_) < settings_.loss) {
      ++dropped_;
      return;
    }
    held.at = now + Lag();
  }
  held.order = ++order_;
  held.event = std::move(event);
  held_.push_back(std::move(held));
}

bool LinkConditioner::Pop(double now, TransportEvent& out) {
  while (true) {
    auto due = held_.end();
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (it->at > now) continue;
      if (due == held_.end() || it->at < due->at || (it->at == due->at && it->order < due->order)) due = it;
    }
    if (due == held_.end()) return false;
    // Moved out before the erase, which invalidates `due`.
    TransportEvent event = std::move(due->event);
    held_.erase(due);
    const PeerId peer = event.peer;
    if (closed_[peer]) continue;  // nothing of a peer after its disconnect
    if (event.kind == TransportEvent::Kind::Disconnected) {
      closed_[peer] = true;
      lastReliableAt_.erase(peer);
    }
    out = std::move(event);
    return true;
  }
}

void LinkConditioner::Clear() {
  held_.clear();
  lastReliableAt_.clear();
  closed_.clear();
}

}  // namespace netcode
