/*
 * Vector and rotation helpers, plus gradient noise and damped smoothing built from them. Nothing
 * is kept between calls: the noise table is constant and SmoothDamp's velocity belongs to the
 * caller. Degenerate directions mostly pass through SafeNormalize, whose zero result callers test
 * before building a rotation. SlerpUnclamped and AngleBetween expect unit quaternions, while
 * RotationToEuler normalises its own input.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

bool IsFinite(float value) { return std::isfinite(value); }

bool Approximately(float a, float b) {
  constexpr float Floor = std::numeric_limits<float>::denorm_min() * 8.0f;
  // For 1000 and 1000.0005 the tolerance is 0.001, so they match. The comparison is strict, so
  // without Floor two zeros would not count as equal. NaN, and two equal infinities, compare false
  // because their difference is NaN.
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
  // A NaN length fails this test too and gives zero.
  return length > 0.00001f ? v / length : Vec3(0.0f);
}

Vec2 SafeNormalize(const Vec2& v) {
  const float length = std::sqrt(SqrMagnitude(v));
  return length > 0.00001f ? v / length : Vec2(0.0f);
}

Vec3 Flatten(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
  const float sqr = SqrMagnitude(v);
  // Comparing squares needs maxLength to be non-negative. (3, 0, 4) with a limit of 2 has 25 > 4
  // and becomes (1.2, 0, 1.6).
  if (sqr > maxLength * maxLength) {
    return v / std::sqrt(sqr) * maxLength;
  }
  return v;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 delta = target - current;
  const float distance = Magnitude(delta);
  // Returning the target itself makes the last step land exactly; the zero test prevents a
  // division by zero when maxDelta is negative.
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
    // Reached when forward and up both lie along z, which makes the first substitute axis vanish
    // as well.
    if (SqrMagnitude(r) < 1e-12f) r = glm::cross(Vec3(1.0f, 0.0f, 0.0f), f);
  }
  // The cross product's length is the sine of the angle between its inputs, so r must be made unit
  // length before u is derived from it; otherwise the basis would not be a pure rotation.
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
  // q and -q are the same rotation; negating one end picks the shorter arc.
  if (cosTheta < 0.0f) {
    end = -b;
    cosTheta = -cosTheta;
  }
  // Near-equal rotations (under about 3.6° apart) make the sine below close to zero, so blend
  // linearly and renormalise instead.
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
  // The dot product is the cosine of half the angle, hence the doubling: 90° apart gives 0.7071,
  // whose arccosine is 45°. The absolute value treats q and -q alike. Differences below about
  // 0.16° read as exactly 0.
  const float c = std::min(std::fabs(Dot(a, b)), 1.0f);
  return c > 0.999999f ? 0.0f : 2.0f * std::acos(c) * Rad2Deg;
}

Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }
Vec3 ForwardOf(const Quat& q) { return q * Forward; }

}  // namespace engine

namespace engine {

Quat EulerToRotation(const Vec3& degrees) {
  const Quat x = glm::angleAxis(degrees.x * Deg2Rad, Right);
  const Quat y = glm::angleAxis(degrees.y * Deg2Rad, Up);
  const Quat z = glm::angleAxis(degrees.z * Deg2Rad, Forward);
  return glm::normalize(y * x * z);
}

Vec3 RotationToEuler(const Quat& q) {
  if (!IsFinite(q) || Dot(q, q) < 1e-12f) return Vec3(0.0f);
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[column][row]
  // For Ry * Rx * Rz: row 1 is (cx sz, cx cz, -sx); column 2 is (sy cx, -sx, cy cx).
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  // Close to ±90° pitch, cx nears zero and so do both arguments of each atan2, leaving yaw and
  // roll undetermined.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With z taken as 0, column 0 is (cy, 0, -sy), which yields the yaw directly.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  // atan2 can return -180°, which is reported as 180 to keep the range half open.
  auto wrap = [](float degrees) { return degrees <= -180.0f ? degrees + 360.0f : degrees; };
  return Vec3(x * Rad2Deg, wrap(y * Rad2Deg), wrap(z * Rad2Deg));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  if (!IsFinite(from) || !IsFinite(to)) return IdentityRotation();
  const Vec3 a = SafeNormalize(from);
  const Vec3 b = SafeNormalize(to);
  if (SqrMagnitude(a) == 0.0f || SqrMagnitude(b) == 0.0f) return IdentityRotation();
  const float d = glm::dot(a, b);
  // For opposite directions both 1 + d and the cross product vanish, so a half turn (w = 0) is
  // built about a chosen perpendicular axis; Up replaces Right when a lies along x.
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(Right, a);
    if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(Up, a);
    axis = glm::normalize(axis);
    return Quat(0.0f, axis.x, axis.y, axis.z);
  }
  const Vec3 c = glm::cross(a, b);
  // 1 + cos and sin of the angle are in the same ratio as cos and sin of its half, so normalising
  // gives the half-angle quaternion. From +z to +x, d is 0 and c is +y: (1, 0, 1, 0) normalised, a
  // 90° yaw.
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

namespace {

// A fixed shuffle of 0..255 (a seeded LCG through Fisher–Yates), repeated to 512 entries.
struct Permutation {
  unsigned char p[512]{};
  constexpr Permutation() {
    unsigned char base[256]{};
    for (int i = 0; i < 256; ++i) base[i] = static_cast<unsigned char>(i);
    std::uint32_t state = 0x2545F491u;
    for (int i = 255; i > 0; --i) {
      state = state * 1664525u + 1013904223u;
      // The shift discards the low bits, which repeat with short periods in a generator modulo a
      // power of two. j falls in 0..i, so each swap keeps the table a permutation.
      const int j = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i + 1));
      const unsigned char t = base[i];
      base[i] = base[j];
      base[j] = t;
    }
    for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
  }
};
constexpr Permutation NoisePermutation{};

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring noise
// cells join without a crease; 0.5 maps to 0.5.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// One of eight unit-ish gradients picked by the hash, dotted with the offset.
float Gradient(int hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  // fmod keeps the sign, so 256 is added before masking: -1 becomes 255, and 300 becomes 44.
  // Reducing first also keeps huge coordinates within int range for the cast.
  const int xi = static_cast<int>(std::fmod(fx, 256.0f) + 256.0f) & 255;
  const int yi = static_cast<int>(std::fmod(fy, 256.0f) + 256.0f) & 255;
  const float dx = x - fx;
  const float dy = y - fy;
  const unsigned char* p = NoisePermutation.p;
  // Hashes of the cell's four corners, x letter first, b meaning one further. The largest index is
  // 255 + 255 + 1 = 511, which is why the table is doubled; entry 256 equals entry 0, giving the
  // seamless repeat.
  const int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
  const int ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
  const float u = Fade(dx);
  const float v = Fade(dy);
  // Each gradient takes the offset from its own corner, hence the -1 terms. At whole coordinates
  // the offsets and weights are zero, so the result is exactly 0.5.
  const float x1 = Gradient(aa, dx, dy) + (Gradient(ba, dx - 1.0f, dy) - Gradient(aa, dx, dy)) * u;
  const float x2 = Gradient(ab, dx, dy - 1.0f) + (Gradient(bb, dx - 1.0f, dy - 1.0f) - Gradient(ab, dx, dy - 1.0f)) * u;
  const float n = x1 + (x2 - x1) * v;  // within about ±1
  return std::clamp(0.5f + 0.5f * n, 0.0f, 1.0f);
}

namespace {

// exp(-omega * dt) by its rational approximation, stable for large steps.
float DampFactor(float omega, float dt) {
  // At x = 1 this gives 1 / 2.715 = 0.3683 against the true 0.3679. For x >= 0 the result stays
  // within 0..1.
  const float x = omega * dt;
  return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  if (!std::isfinite(deltaTime) || deltaTime <= 0.0f) return current;
  if (!std::isfinite(current) || !std::isfinite(target) || !std::isfinite(smoothTime)) {
    velocity = 0.0f;
    return current;
  }
  if (!std::isfinite(velocity)) velocity = 0.0f;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float damp = DampFactor(omega, deltaTime);
  float change = current - target;
  if (std::isfinite(maxSpeed) && maxSpeed > 0.0f) {
    // Caps the gap rather than the velocity: from 0 towards 10 with smoothTime 1 and maxSpeed 2,
    // the spring aims at 2 for this step.
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
  }
  const float goal = current - change;
  // Closed-form step of a critically damped spring; temp must use the old velocity before it is
  // overwritten. From 0 at rest towards 10 with smoothTime 1 and deltaTime 0.1, temp is -2, damp
  // 0.819, the new velocity about 3.28 and the output about 0.17.
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * damp;
  float output = goal + (change + temp) * damp;
  // Never pass the target.
  if ((target - current > 0.0f) == (output > target)) {
    // Tested against the real target, not the capped goal. Clearing the velocity stops the next
    // call from carrying on past it.
    output = target;
    velocity = 0.0f;
  }
  return output;
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
  if (!std::isfinite(deltaTime) || deltaTime <= 0.0f) return current;
  if (!IsFinite(current) || !IsFinite(target) || !std::isfinite(smoothTime)) {
    velocity = Vec3(0.0f);
    return current;
  }
  if (!IsFinite(velocity)) velocity = Vec3(0.0f);
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float damp = DampFactor(omega, deltaTime);
  Vec3 change = current - target;
  // Limits the length of the whole vector, not each axis, so the direction of travel is kept.
  if (std::isfinite(maxSpeed) && maxSpeed > 0.0f) change = ClampMagnitude(change, maxSpeed * smoothTime);
  const Vec3 goal = current - change;
  const Vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * damp;
  Vec3 output = goal + (change + temp) * damp;
  // Positive once the output lies beyond the plane through the target at right angles to the path;
  // sideways drift alone does not snap.
  if (glm::dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = Vec3(0.0f);
  }
  return output;
}

}  // namespace engine
