/*
 * Turns sparse flight anchors into a smooth position for a client's copy of a projectile. The host
 * stamps each flight change with the server time; on a client, OnAnchor makes it the current path
 * and records the visible gap. OnFrame then lets GuessWalls bend or stop that path for the time
 * since the last guess, and only afterwards reads ShownPosition, which adds what is left of the
 * gap.
 */
#include "game/netmatch/NetworkProjectileFlight.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RayHit.h"
#include "engine/render/TrailRenderer.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/presentation/TrailedBody.h"
#include "game/spells/M25SpellRules.h"
#include "game/spells/PlanarAim.h"
#include "netcode/NetworkManager.h"

namespace game {
namespace {

// Same values as RegrazeSeconds and BounceStandOff in NetworkProjectile; if they part, guessed
// bounces drift from the host's.
constexpr double RegrazeSeconds = 0.08;
constexpr float StandOff = 0.04f;
constexpr int WallHitCapacity = 8;

// The share of the gap still shown: closes fast at first, then eases in.
double GapLeft(double s) {
  s = std::clamp(s, 0.0, 1.0);
  return (1.0 - s) * (1.0 - s);
}

}  // namespace

NetworkProjectileFlight::NetworkProjectileFlight() : NetComponent(TypeName) {}

double NetworkProjectileFlight::Now() const {
  netcode::NetworkManager* manager = Manager();
  return manager ? manager->ServerTime() : 0.0;
}

void NetworkProjectileFlight::ServerPublish(const engine::Vec3& position, const engine::Vec3& direction, float speed) {
  if (!IsServer()) return;
  const engine::Time& time = GetScene().GetWorld().GetTime();
  // Physics placed the body at the last step's time, which may trail the frame's.
  const double lag = std::max(0.0, time.GameTimeAsDouble() - time.FixedTime());
  NetworkFlightAnchor anchor;
  anchor.px = position.x;
  anchor.py = position.y;
  anchor.pz = position.z;
  anchor.dx = direction.x;
  anchor.dy = direction.y;
  anchor.dz = direction.z;
  anchor.speed = speed;
  // With the frame at 10.013 and the last step at 10.000, the stamp goes back 13 ms; stamped with
  // the frame's time, copies would fly 13 ms of travel behind.
  anchor.serverTime = Now() - lag;
  anchor.revision = networkedFlight.Value().revision + 1;
  networkedFlight = anchor;
}

void NetworkProjectileFlight::OnNetworkSpawn() {
  if (IsServer()) return;
  networkedFlight.Changed.Subscribe([this](const NetworkFlightAnchor&, const NetworkFlightAnchor& anchor) {
    OnAnchor(anchor);
  });
  // Takes up a flight that was already there before the subscription.
  if (networkedFlight.Value().revision != 0) OnAnchor(networkedFlight.Value());
}

void NetworkProjectileFlight::OnAnchor(const NetworkFlightAnchor& anchor) {
  // The host writes finite values only; a direction or speed that is no flight holds still.
  const engine::Vec3 direction = NormalizePlanarOrZero(anchor.Direction());
  const float speed = std::isfinite(anchor.speed) ? std::clamp(anchor.speed, 0.0f, MaximumSpeed) : 0.0f;
  const double now = Now();
  const bool first = !shown_ && !hasPath_;
  // Must be read before path_ is replaced, since the gap is measured from where the old path
  // showed the copy.
  const engine::Vec3 shownBefore = shown_ ? ShownPosition(now) : anchor.Position();
  // A stamp ahead of this client's clock is pulled back to now; otherwise PathPosition would hold
  // the copy at the origin until the clock caught up.
  path_ = Path{anchor.Position(), direction, engine::SqrMagnitude(direction) > 0.0f ? speed : 0.0f,
               std::min(anchor.serverTime, now)};
  hasPath_ = true;
  holdUntil_ = 0.0;
  lastGuess_ = now;
  const engine::Vec3 target = PathPosition(now);
  engine::Vec3 gap = shownBefore - target;
  // A new copy (a cast, a shard) starts a little behind where the host's is, on the way from
  // its starting point, and catches up.
  if (first) gap = engine::ClampMagnitude(gap, FirstShowCatchUp);
  if (engine::Magnitude(gap) > SnapDistance) {
    settleGap_ = engine::Vec3(0.0f);
    settleStart_ = settleEnd_ = now;
    return;
  }
  settleGap_ = gap;
  settleStart_ = now;
  // A change stamped 10.00 that arrives at 10.05 settles until 10.17; arriving at 10.01 it is
  // capped at 10.16, and arriving at 10.16 it gets until 10.185.
  settleEnd_ = std::clamp(anchor.serverTime + SettleBySeconds, now + MinimumSettleSeconds, now + MaximumSettleSeconds);
}

engine::Vec3 NetworkProjectileFlight::PathPosition(double t) const {
  const double flown = std::max(0.0, t - path_.time);
  return path_.origin + path_.direction * static_cast<float>(path_.speed * flown);
}

engine::Vec3 NetworkProjectileFlight::ShownPosition(double t) const {
  const engine::Vec3 target = PathPosition(t);
  if (t >= settleEnd_ || settleEnd_ <= settleStart_) return target;
  const double left = GapLeft((t - settleStart_) / (settleEnd_ - settleStart_));
  return target + settleGap_ * static_cast<float>(left);
}

// Handles at most one wall per call, the nearest one in the stretch flown between the two times.
void NetworkProjectileFlight::GuessWalls(double from, double to) {
  if (path_.speed <= 0.0f || to <= from) return;
  const engine::Vec3 start = PathPosition(from);
  const float distance = static_cast<float>(path_.speed * (to - from));
  std::array<engine::RayHit, WallHitCapacity> hits{};
  const int count = engine::Physics::SphereSweepHits(start, sweepRadius_, path_.direction, distance, hits,
                                                     engine::AllLayers, engine::QueryTriggerInteraction::Ignore);
  const engine::RayHit* wall = nullptr;
  engine::Vec3 normal{0.0f};
  for (int i = 0; i < count; ++i) {
    const engine::RayHit& hit = hits[static_cast<std::size_t>(i)];
    if (!hit.collider || !hit.collider->Enabled()) continue;
    if (hit.collider->Owner().FindInParents<ParticipantIdentity>()) continue;
    const double at = from + hit.distance / path_.speed;
    if (lastWall_.Get() == hit.collider && at - lastWallTime_ < RegrazeSeconds) continue;
    engine::Vec3 n = hit.normal;
    // The sweep began touching this collider, so the normal is taken from the contact point
    // towards the sphere's centre. A copy already moving away from or along the surface is let go,
    // or it could not leave the wall.
    if (hit.distance <= 0.0f) {
      const engine::Vec3 away = engine::SafeNormalize(engine::Flatten(start - hit.point));
      if (engine::SqrMagnitude(away) > 0.0f) n = away;
      if (glm::dot(path_.direction, n) >= 0.0f) continue;
    }
    if (!wall || hit.distance < wall->distance) {
      wall = &hit;
      normal = n;
    }
  }
  if (!wall) return;
  const double at = from + wall->distance / path_.speed;
  lastWall_ = wall->collider;
  lastWallTime_ = at;
  if (bouncesOffWalls_) {
    const engine::Vec3 reflected = NormalizePlanarOrZero(M25SpellRules::ReflectPlanar(path_.direction, normal));
    if (engine::SqrMagnitude(reflected) <= 0.0f) return;
    // Dating the new path at the contact keeps the rest of the frame's travel: at speed 20 a wall
    // 0.2 ahead is met after 0.01 s, and the remaining time is flown in the reflected direction.
    path_ = Path{wall->point + reflected * (sweepRadius_ + StandOff), reflected, path_.speed, at};
    return;
  }
  // Anything else ends or splits at a wall: wait there for the host's word.
  path_ = Path{start + path_.direction * wall->distance, path_.direction, 0.0f, at};
  holdUntil_ = at + WallHoldSeconds;
}

void NetworkProjectileFlight::OnFrame() {
  if (IsServer() || !IsSpawned() || !hasPath_) return;
  const double now = Now();
  if (holdUntil_ > 0.0 && now >= holdUntil_) {
    // No word came: the host's projectile went on, so this one does too.
    holdUntil_ = 0.0;
    const NetworkFlightAnchor& anchor = networkedFlight.Value();
    // Starting the path at now keeps the wait from counting as flown distance, which at speed 20
    // would throw the copy 6 units ahead after 0.3 s.
    path_ = Path{path_.origin, path_.direction, std::clamp(anchor.speed, 0.0f, MaximumSpeed), now};
    lastGuess_ = now;
  }
  GuessWalls(lastGuess_, now);
  lastGuess_ = now;
  const engine::Vec3 position = ShownPosition(now);
  if (!shown_) {
    shown_ = true;
    TrailedBody::ShowAt(Owner(), Find<engine::TrailRenderer>(), position);
    return;
  }
  GetTransform().SetPosition(position);
}

}  // namespace game
