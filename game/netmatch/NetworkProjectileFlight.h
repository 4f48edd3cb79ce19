#pragma once
// How a client's copy of a networked projectile follows the host's. The host publishes the
// flight only when it changes (spawn, bounce, reflection): where the body was, at which server
// time, its direction and speed. A client flies its copy on its own estimate of the server time
// from that anchor, so between changes it shows where the host's projectile is now, not where
// it was a round trip ago, and sends nothing per tick.
//
// A client cannot know of a change before it arrives, so it guesses the walls: a ricochet orb
// bounces off what its sweep meets (as the host's would), any other projectile stops at a wall
// and waits for the host's verdict (a split or its end; after 0.3 s without one it flies on).
// When a new anchor arrives the copy does not jump: the gap between where it is shown and where
// the anchor puts it closes over a short settle (fast, then easing in; done 0.17 s after the
// change, or over 0.025 s when the change arrives later than 0.145 s). A copy shown for the
// first time starts up to 1.5 units behind, on the way from its starting point (the cast hand,
// the split point), and catches up the same way. Gaps over 8 units snap.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "netcode/NetComponent.h"
#include "netcode/Replicated.h"

namespace engine {
class Collider;
}

namespace game {

// The flight as the host published it: the body's position at `serverTime`, the planar unit
// direction and the speed.
struct NetworkFlightAnchor {
  float px = 0, py = 0, pz = 0;
  float dx = 0, dy = 0, dz = 1;
  float speed = 0;
  double serverTime = 0;
  std::uint32_t revision = 0;  // 0: nothing published yet

  engine::Vec3 Position() const { return {px, py, pz}; }
  engine::Vec3 Direction() const { return {dx, dy, dz}; }

  template <class S>
  void NetworkSerialize(S& s) {
    s.SerializeValue(px);
    s.SerializeValue(py);
    s.SerializeValue(pz);
    s.SerializeValue(dx);
    s.SerializeValue(dy);
    s.SerializeValue(dz);
    s.SerializeValue(speed);
    s.SerializeValue(serverTime);
    s.SerializeValue(revision);
  }
};

class NetworkProjectileFlight final : public netcode::NetComponent {
 public:
  static constexpr const char* TypeName = "NetworkProjectileFlight";
  static constexpr double MinimumSettleSeconds = 0.025;
  static constexpr double SettleBySeconds = 0.17;
  static constexpr double MaximumSettleSeconds = 0.15;
  static constexpr float SnapDistance = 8.0f;
  static constexpr float FirstShowCatchUp = 1.5f;
  static constexpr double WallHoldSeconds = 0.3;
  static constexpr float MaximumSpeed = 200.0f;

  NetworkProjectileFlight();

  netcode::Replicated<NetworkFlightAnchor> networkedFlight{this, NetworkFlightAnchor{}};

  // Host, outside a physics step: the flight from the body's current position (which physics
  // placed at the last step's time, so that is the anchor's time).
  void ServerPublish(const engine::Vec3& position, const engine::Vec3& direction, float speed);

  // Client: the copy bounces off walls it meets (a ricochet orb) instead of stopping at them.
  void SetBouncesOffWalls(bool bounces) { bouncesOffWalls_ = bounces; }
  // The sweep radius of the wall guess.
  void SetSweepRadius(float radius) { sweepRadius_ = radius; }

  // Client: where the anchor (and the wall guess) puts the projectile at server time `t`, and
  // where it is shown then, settle included.
  engine::Vec3 PathPosition(double t) const;
  engine::Vec3 ShownPosition(double t) const;
  bool HasFlight() const { return hasPath_; }

  void OnNetworkSpawn() override;
  void OnFrame() override;

 private:
  struct Path {
    engine::Vec3 origin{0.0f};
    engine::Vec3 direction{0.0f};
    float speed = 0.0f;
    double time = 0.0;
  };
  void OnAnchor(const NetworkFlightAnchor& anchor);
  void GuessWalls(double from, double to);
  double Now() const;

  Path path_;
  bool hasPath_ = false;
  bool shown_ = false;
  // The settle: the gap at `settleStart`, closed by `settleEnd`.
  engine::Vec3 settleGap_{0.0f};
  double settleStart_ = 0.0, settleEnd_ = 0.0;
  // A wall the copy waits at (holdUntil_ > 0).
  double holdUntil_ = 0.0;
  double lastGuess_ = 0.0;
  engine::Ref<engine::Collider> lastWall_;
  double lastWallTime_ = -1.0;
  float sweepRadius_ = 0.24f;
  bool bouncesOffWalls_ = false;
};

}  // namespace game
