#pragma once
// The host's record of the newest move sequence it accepted from one owner: 0 is never
// accepted, and once one is held only a newer one (wrap-safe) replaces it.
#include <cstdint>

namespace game {

class MovementSequenceTracker {
 public:
  bool TryAccept(std::uint32_t sequence);
  void Reset();
  bool HasAcceptedSequence() const { return hasAccepted_; }
  std::uint32_t LatestAcceptedSequence() const { return latest_; }

 private:
  bool hasAccepted_ = false;
  std::uint32_t latest_ = 0;
};

}  // namespace game
