/*
 * Records an object's path in a ring of timed points and turns it into a ribbon on request. Sample
 * first drops expired points, then either keeps the position as a new point or stores it as a
 * provisional head, which the next sample may replace. Readers see head and ring as one list,
 * newest first, and AppendRibbon walks that list without changing the trail.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

bool WidthCurve::SetKeys(std::vector<Vec2> keys) {
  if (!std::all_of(keys.begin(), keys.end(), [](const Vec2& k) { return IsFinite(k); })) return false;
  // Keys at the same time stay in the order given, so such a pair makes a step in the curve.
  std::stable_sort(keys.begin(), keys.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
  keys_ = std::move(keys);
  return true;
}

float WidthCurve::Evaluate(float t) const {
  if (keys_.empty()) return 1.0f;
  // Written as a negation so that a NaN t also takes the first key's value.
  if (!(t > keys_.front().x)) return keys_.front().y;
  if (t >= keys_.back().x) return keys_.back().y;
  for (std::size_t i = 1; i < keys_.size(); ++i) {
    const Vec2& b = keys_[i];
    if (t > b.x) continue;
    const Vec2& a = keys_[i - 1];
    const float span = b.x - a.x;
    // For keys (0, 1) and (0.5, 0.2), t = 0.25 lies halfway and gives 0.6.
    return span > 0.0f ? a.y + (b.y - a.y) * ((t - a.x) / span) : b.y;
  }
  return keys_.back().y;
}

WidthCurve WidthCurve::Linear(float start, float end) {
  WidthCurve curve;
  curve.SetKeys({Vec2(0.0f, start), Vec2(1.0f, end)});
  return curve;
}

// Without this, a trail enabled again elsewhere would stretch a ribbon from its old place.
void TrailRenderer::OnEnabled() { Clear(); }

void TrailRenderer::OnAfterFrame() { Sample(Owner().GetTransform().Position(), World::Current().GetTime().GameTime()); }

void TrailRenderer::SetMaxPoints(int count) {
  // Replacing the ring loses the stored points, so the indices must be reset with it.
  ring_.assign(static_cast<std::size_t>(std::max(count, 2)), Point{});
  Clear();
}

void TrailRenderer::Clear() {
  first_ = 0;
  count_ = 0;
  hasHead_ = false;
}

// Points are stored oldest first, so the loop can stop at the first one still young enough. A
// non-finite Time counts as 0 and expires them all.
void TrailRenderer::DropExpired() {
  const float life = std::isfinite(time_) ? time_ : 0.0f;
  const int size = MaxPoints();
  while (count_ > 0 && now_ - ring_[static_cast<std::size_t>(first_)].time >= life) {
    first_ = (first_ + 1) % size;
    --count_;
  }
  if (hasHead_ && now_ - head_.time >= life) hasHead_ = false;
}

void TrailRenderer::Sample(const Vec3& position, float now) {
  if (std::isfinite(now)) now_ = now;
  // Runs before the early return below, so a trail that has stopped emitting still fades.
  DropExpired();
  if (!emitting_ || !IsFinite(position) || !(time_ > 0.0f)) return;
  const int size = MaxPoints();
  const float spacing = std::isfinite(minVertexDistance_) ? std::max(minVertexDistance_, 0.0f) : 0.0f;
  const float fromLast = count_ == 0 ? 0.0f : Magnitude(position - Kept(0).position);
  if (count_ > 0 && fromLast < 1e-5f) {
    hasHead_ = false;  // still on the newest point
  } else if (count_ == 0 || fromLast >= spacing) {
    if (count_ == size) {  // full: the oldest goes
      first_ = (first_ + 1) % size;
      --count_;
    }
    ring_[static_cast<std::size_t>((first_ + count_) % size)] = {position, now_};
    ++count_;
    hasHead_ = false;
  } else {
    // Short steps only move the head: with spacing 0.1, a point 0.04 from the last kept one
    // becomes the head, one at 0.12 is kept.
    head_ = {position, now_};
    hasHead_ = true;
  }
}

// The index must be below count_. With first_ = 126, count_ = 4 and a ring of 128, the newest
// point is in slot 1 and the oldest in slot 126.
const TrailRenderer::Point& TrailRenderer::Kept(int newestFirstIndex) const {
  const int size = MaxPoints();
  return ring_[static_cast<std::size_t>((first_ + count_ - 1 - newestFirstIndex + size) % size)];
}

int TrailRenderer::PointCount() const { return count_ + (hasHead_ ? 1 : 0); }

Vec3 TrailRenderer::PointPosition(int index) const {
  if (index < 0 || index >= PointCount()) return Vec3(0.0f);
  // A head takes index 0 and shifts the kept points up by one.
  if (hasHead_) return index == 0 ? head_.position : Kept(index - 1).position;
  return Kept(index).position;
}

float TrailRenderer::PointAge(int index) const {
  if (index < 0 || index >= PointCount() || !(time_ > 0.0f)) return 1.0f;
  // While emitting, the head is the object itself: the trail starts at full width there.
  if (index == 0 && emitting_) return 0.0f;
  const float pointTime = hasHead_ ? (index == 0 ? head_.time : Kept(index - 1).time) : Kept(index).time;
  // With Time at 5, a point 2 seconds old has age 0.4.
  return std::clamp((now_ - pointTime) / time_, 0.0f, 1.0f);
}

std::size_t TrailRenderer::AppendRibbon(const Vec3& eye, const Color& tint, std::vector<LineVertex>& vertices,
                                        std::vector<std::uint32_t>& indices) const {
  const int n = PointCount();
  if (n < 2 || !IsFinite(eye) || !std::isfinite(widthMultiplier_)) return 0;
  const auto first = static_cast<std::uint32_t>(vertices.size());
  std::uint32_t added = 0;
  Vec3 lastSide = Right;
  Vec3 ahead = PointPosition(0);
  Vec3 p = ahead;
  for (int i = 0; i < n; ++i) {
    // Direction along the trail at this point, from its neighbours.
    const Vec3 behind = i + 1 < n ? PointPosition(i + 1) : p;
    // At either end the missing neighbour is the point itself, so the direction comes from the one
    // adjoining segment.
    const Vec3 tangent = SafeNormalize(ahead - behind);
    // Perpendicular to both the trail and the line to the eye, which turns the ribbon's flat side
    // to the camera.
    Vec3 side = SafeNormalize(glm::cross(tangent, eye - p));
    if (SqrMagnitude(side) == 0.0f) side = lastSide;  // edge-on or repeated point
    lastSide = side;
    const float age = PointAge(i);
    float width = widthCurve_.Evaluate(age) * widthMultiplier_;
    if (!std::isfinite(width)) width = 0.0f;
    width = std::max(width, 0.0f);
    const Color color = LerpUnclamped(startColor_, endColor_, age) * tint;
    const Vec3 half = side * (width * 0.5f);
    vertices.push_back({p - half, color});
    vertices.push_back({p + half, color});
    if (i > 0) {
      // Joins the previous pair of vertices to this one: with first = 10 and i = 1, the triangles
      // are 10, 11, 12 and 11, 13, 12.
      const std::uint32_t a = first + 2 * static_cast<std::uint32_t>(i - 1);
      indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    added += 2;
    ahead = p;
    p = behind;
  }
  return added;
}

}  // namespace engine
