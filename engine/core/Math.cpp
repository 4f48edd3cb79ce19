#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

bool IsFinite(float value) { return std::isfinite(value); }

bool Approximately(float a, float b) {
  constexpr float Floor = std::numeric_limits<float>::denorm_min() * 8.0f;
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Floor);
}
bool IsFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

float SqrMagnitude(const Vec2& v) { return v.x * v.x + v.y * v.y; }
float SqrMagnitude(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float Magnitude(const Vec3& v) { return std::sqrt(SqrMagnitude(v)); }

Vec3 SafeNormalize(const Vec3& v) {
  const float length = Magnitude(v);
  return length > 0.00001f ? v / length : Vec3(0.0f);
}

Vec2 SafeNormalize(const Vec2& v) {
  const float length = std::sqrt(SqrMagnitude(v));
  return length > 0.00001f ? v / length : Vec2(0.0f);
}

Vec3 Flatten(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
  const float sqr = SqrMagnitude(v);
  if (sqr > maxLength * maxLength) {
    return v / std::sqrt(sqr) * maxLength;
  }
  return v;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 delta = target - current;
  const float distance = Magnitude(delta);
  if (distance <= maxDelta || distance == 0.0f) {
    return target;
  }
  return current + delta / distance * maxDelta;
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = SafeNormalize(forward);
  if (SqrMagnitude(f) == 0.0f) {
    return IdentityRotation();
  }
  Vec3 r = glm::cross(up, f);
  if (SqrMagnitude(r) < 1e-12f) {
    // Forward parallel to up: pick any perpendicular right axis.
    r = glm::cross(Vec3(0.0f, 0.0f, 1.0f), f);
    if (SqrMagnitude(r) < 1e-12f) r = glm::cross(Vec3(1.0f, 0.0f, 0.0f), f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 basis(r, u, f);  // columns: x=right, y=up, z=forward
  return glm::normalize(glm::quat_cast(basis));
}

Quat YawRotation(float degrees) { return glm::angleAxis(degrees * Deg2Rad, Up); }

float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat SlerpUnclamped(const Quat& a, const Quat& b, float t) {
  Quat end = b;
  float cosTheta = Dot(a, b);
  if (cosTheta < 0.0f) {
    end = -b;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 0.9995f) {
    Quat q(a.w + t * (end.w - a.w), a.x + t * (end.x - a.x), a.y + t * (end.y - a.y),
           a.z + t * (end.z - a.z));
    return glm::normalize(q);
  }
  const float angle = std::acos(std::clamp(cosTheta, -1.0f, 1.0f));
  const float s = std::sin(angle);
  const float wa = std::sin((1.0f - t) * angle) / s;
  const float wb = std::sin(t * angle) / s;
  return glm::normalize(Quat(wa * a.w + wb * end.w, wa * a.x + wb * end.x, wa * a.y + wb * end.y,
                             wa * a.z + wb * end.z));
}

float AngleBetween(const Quat& a, const Quat& b) {
  const float c = std::min(std::fabs(Dot(a, b)), 1.0f);
  return c > 0.999999f ? 0.0f : 2.0f * std::acos(c) * Rad2Deg;
}

Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }
Vec3 ForwardOf(const Quat& q) { return q * Forward; }

}  // namespace engine
