/*
 * Plays short line effects on one reusable LineRenderer. Initialize sets up the line and leaves
 * the entity inactive. Play builds the shape's points relative to the origin, notes the start time
 * and activates the entity; OnFrame then turns elapsed game time into progress for ApplyProgress
 * and calls Stop when it reaches 1. Without a prior Initialize, Play does nothing.
 */
#include "game/presentation/PooledCombatStroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"

namespace game {
namespace {

double ScaledNow() { return engine::World::Current().GetTime().GameTimeAsDouble(); }

int SpokesOf(CombatStroke kind) { return kind == CombatStroke::Rune ? 4 : 8; }

// The standing outline of an echo: a figure in the local x-y plane, closed on itself.
constexpr std::array<engine::Vec2, 9> EchoOutline = {{{-0.35f, -0.65f},
                                                      {-0.4f, 0.4f},
                                                      {-0.22f, 0.75f},
                                                      {-0.2f, 1.12f},
                                                      {0.2f, 1.12f},
                                                      {0.22f, 0.75f},
                                                      {0.4f, 0.4f},
                                                      {0.35f, -0.65f},
                                                      {-0.35f, -0.65f}}};

}  // namespace

void PooledCombatStroke::Initialize(std::shared_ptr<engine::Material> material) {
  engine::LineRenderer* line = line_.Get();
  if (!line) {
    line = &Owner().Add<engine::LineRenderer>();
    line_ = line;
  }
  line->SetSharedMaterial(std::move(material));
  line->SetUseWorldSpace(false);
  line->SetCastShadows(false);
  line->SetReceiveShadows(false);
  line->SetCapVertices(0);
  line->SetCornerVertices(0);
  // Reserve the whole buffer once; later counts only shrink and regrow within it.
  line->SetPositionCount(MaximumPoints);
  line->SetPositionCount(0);
  Stop();
}

void PooledCombatStroke::AddPoint(const engine::Vec3& point) {
  // Points past the maximum are dropped, which keeps the write inside the array.
  if (pointCount_ < MaximumPoints) points_[static_cast<std::size_t>(pointCount_++)] = point;
}

void PooledCombatStroke::BuildPoints(const engine::Vec3& delta) {
  pointCount_ = 0;
  const float length = engine::Magnitude(delta);
  const engine::Vec3 unit = length > 0.00001f ? delta / length : engine::Vec3(0.0f);
  // Zero for a delta that is almost nothing or points straight up or down; the offsets below then
  // vanish and the line has no sideways bend.
  const engine::Vec3 side = glm::cross(unit, engine::Up);
  switch (shape_) {
    case CombatStroke::Bolt:
    case CombatStroke::Temporal:
      for (int i = 0; i <= 12; ++i) {
        float offset = 0.0f;
        // The temporal arc bows by half a sine wave: 0 at both ends and 0.45 at i = 6. The bolt
        // zigzags 0.16 to either side, with its ends left unshifted so that it meets origin and
        // destination exactly.
        if (shape_ == CombatStroke::Temporal) {
          offset = 0.45f * std::sin(float(i) * std::numbers::pi_v<float> / 12.0f);
        } else if (i != 0 && i != 12) {
          offset = (i % 2 == 1) ? -0.16f : 0.16f;
        }
        AddPoint(delta * (float(i) / 12.0f) + side * offset);
      }
      break;
    case CombatStroke::Echo:
      // The outline ignores delta, so an echo stands at the origin whatever the destination.
      for (const engine::Vec2& p : EchoOutline) AddPoint({p.x, p.y, 0.0f});
      break;
    default: {
      const int spokes = SpokesOf(shape_);
      const float reach = shape_ == CombatStroke::Push ? 1.0f : 0.65f;
      // Going inner, outer, inner lets one unbroken line draw separate spokes. A rune takes 4 * 3
      // = 12 points, the other spoked shapes 24.
      for (int k = 0; k < spokes; ++k) {
        const float a = 2.0f * std::numbers::pi_v<float> * float(k) / float(spokes);
        const engine::Vec3 inner(0.22f * std::cos(a), 0.0f, 0.22f * std::sin(a));
        AddPoint(inner);
        AddPoint({reach * std::cos(a), 0.0f, reach * std::sin(a)});
        AddPoint(inner);
      }
      break;
    }
  }
}

void PooledCombatStroke::Play(CombatStroke kind, const engine::Vec3& origin, const engine::Vec3& destination,
                              const engine::Color& tint, float scale, float duration) {
  engine::LineRenderer* line = line_.Get();
  if (!line) return;
  shape_ = kind;
  color_ = tint;
  size_ = scale;
  // The isfinite test catches NaN, for which the comparison is false, and an infinite duration,
  // which would otherwise never end.
  lifetime_ = duration < MinimumLifetime || !std::isfinite(duration) ? MinimumLifetime : duration;
  started_ = ScaledNow();

  engine::Transform& transform = GetTransform();
  transform.SetPositionAndRotation(origin, engine::IdentityRotation());
  transform.SetLocalScale(engine::Vec3(1.0f));

  // A difference, since the line uses local space and the entity has just been placed at the
  // origin.
  BuildPoints(destination - origin);
  line->SetPositionCount(pointCount_);
  for (int i = 0; i < pointCount_; ++i) line->SetPosition(i, points_[static_cast<std::size_t>(i)]);
  line->SetWidth(StartWidth, EndWidth);
  playing_ = true;
  Owner().SetActive(true);
  // Sets the starting scale and alpha now, so nothing left from an earlier stroke shows before the
  // next OnFrame.
  ApplyProgress(0.0f);
}

void PooledCombatStroke::Stop() {
  playing_ = false;
  Owner().SetActive(false);
}

void PooledCombatStroke::OnFrame() {
  if (!playing_) return;
  const float t = float((ScaledNow() - started_) / double(lifetime_));
  if (t >= 1.0f) {
    Stop();
    return;
  }
  ApplyProgress(std::max(t, 0.0f));
}

void PooledCombatStroke::ApplyProgress(float t) {
  engine::LineRenderer* line = line_.Get();
  if (!line) return;
  engine::Transform& transform = GetTransform();
  switch (shape_) {
    case CombatStroke::Bolt:
      transform.SetLocalScale(engine::Vec3(1.0f));
      break;
    // Works from points_ and not from the line's current positions, so the shrink does not
    // compound from frame to frame; at t = 0.5 the points are halfway to the origin.
    case CombatStroke::Temporal:
      // The arc shrinks into its origin.
      for (int i = 0; i < pointCount_; ++i) line->SetPosition(i, points_[static_cast<std::size_t>(i)] * (1.0f - t));
      transform.SetLocalScale(engine::Vec3(1.0f));
      break;
    case CombatStroke::Echo:
      transform.SetLocalScale(engine::Vec3(size_ * (1.0f - 0.15f * t)));
      break;
    default:
      // Grows from 0.35 to 1.25 times size_ over the stroke's life.
      transform.SetLocalScale(engine::Vec3(size_ * (0.35f + 0.9f * t)));
      break;
  }
  engine::Color faded = color_;
  // With an opaque tint the alpha starts at 0.85, is 0.425 halfway and nears 0 at the end.
  faded.a = (1.0f - t) * 0.85f * color_.a;
  line->SetColors(faded, faded);
}

}  // namespace game
