#pragma once
// Vector maths shared by every layer. The arena lies in the x–z plane with y up; a rotation's
// forward is its +z axis.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

inline constexpr Vec3 Up{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 Right{1.0f, 0.0f, 0.0f};
inline constexpr float Rad2Deg = 57.29578f;
inline constexpr float Deg2Rad = 0.017453292f;

bool IsFinite(float value);
bool IsFinite(const Vec2& v);
bool IsFinite(const Vec3& v);
bool IsFinite(const Quat& q);

// Equal within rounding: the difference is below a millionth of the larger magnitude, or below
// a floor just above the smallest single-precision value for numbers near zero.
bool Approximately(float a, float b);

float SqrMagnitude(const Vec2& v);
float SqrMagnitude(const Vec3& v);
float Magnitude(const Vec3& v);

// Divides by the length when it exceeds 0.00001, else gives the zero vector.
Vec3 SafeNormalize(const Vec3& v);
Vec2 SafeNormalize(const Vec2& v);
// Removes the up component.
Vec3 Flatten(const Vec3& v);
// Scales v down to maxLength when longer.
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);

// Identity rotation.
inline Quat IdentityRotation() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }
// The rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Up);
// Rotation of `degrees` about the world up axis.
Quat YawRotation(float degrees);
// Spherical interpolation along the shortest arc, t not clamped.
Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
// Angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);
float Dot(const Quat& a, const Quat& b);
Vec3 Rotate(const Quat& q, const Vec3& v);
Vec3 ForwardOf(const Quat& q);

// Euler angles in degrees, applied z first, then x, then y (the rotation is Ry * Rx * Rz):
// roll about the forward axis, pitch about the right axis, then yaw about up.
Quat EulerToRotation(const Vec3& degrees);
// The inverse of EulerToRotation: x in [-90, 90], y and z in (-180, 180]. At x = ±90 the
// yaw and roll turn about one axis; the whole turn is given to y and z is 0.
Vec3 RotationToEuler(const Quat& q);
// The shortest rotation turning direction `from` onto `to` (lengths ignored). A zero or
// non-finite direction gives the identity; opposite directions turn 180° about an axis
// perpendicular to `from`.
Quat FromToRotation(const Vec3& from, const Vec3& to);

// Two-dimensional gradient noise in 0..1, smooth, the same for the same inputs on every run;
// repeats every 256 units. Non-finite coordinates give 0.5.
float PerlinNoise(float x, float y);

// Critically damped smoothing toward `target`: reaches it in about `smoothTime` seconds
// without overshoot. `velocity` carries the rate between calls (in and out); `maxSpeed`
// caps the rate (infinite when not positive or not finite). A non-positive or non-finite
// `deltaTime` returns `current` unchanged; a non-finite value, target or smoothing time
// also leaves `current` as is and zeroes the velocity.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = -1.0f);
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = -1.0f);

}  // namespace engine
