/*
 * Moves a pose from the host's transform to the clients' through quantised steps. On the host,
 * each tick samples the transform, compares it with the last pose sent and publishes what changed;
 * Write then encodes it. On a client, ReadStaged decodes into a staged copy, CommitStaged makes it
 * current and passes it to Received, and OnFrame blends the buffered poses. Both sides keep the
 * last pose in sent_, which is what lets a delta leave out unchanged parts.
 */
#include "netcode/NetworkTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "netcode/NetworkManager.h"

namespace netcode {
namespace {

constexpr std::uint8_t MaskX = 1, MaskY = 2, MaskZ = 4, MaskRotation = 8, MaskTeleport = 16;
constexpr std::uint8_t MaskAll = MaskX | MaskY | MaskZ | MaskRotation;
constexpr float InvSqrt2 = 0.70710678f;

bool Finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const engine::Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

// Writes out only on success. Each axis is rounded to the nearest step, so 1.234 becomes 247 and
// reads back as 1.235; the limit of 1,000,000 steps allows 5000 units either way.
bool QuantisedPose::TryFrom(const engine::Vec3& position, const engine::Quat& rotation, QuantisedPose& out) {
  if (!Finite(position) || !Finite(rotation)) return false;
  QuantisedPose p;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(position[i]) > PositionLimit * PositionStep) return false;
    p.position[i] = static_cast<std::int32_t>(std::lround(position[i] / PositionStep));
  }
  const float len = glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
  // A near-zero quaternion has no direction to normalise; the negated test also rejects NaN.
  if (!(len > 1e-6f)) return false;
  p.rotation = PackRotation(rotation / len);
  out = p;
  return true;
}

engine::Vec3 QuantisedPose::Position() const {
  return {position[0] * PositionStep, position[1] * PositionStep, position[2] * PositionStep};
}
engine::Quat QuantisedPose::Rotation() const { return UnpackRotation(rotation); }

// Expects a unit quaternion. The largest component is dropped and its index kept in the top two
// bits; the others cannot exceed 1/sqrt(2), so that range is spread over ten bits each. As q and
// -q are the same rotation, the sign is flipped to make the dropped one positive. Identity packs
// as index 3 and three values of 511, which unpack to exactly 0.
std::uint32_t QuantisedPose::PackRotation(const engine::Quat& q) {
  const float c[4] = {q.x, q.y, q.z, q.w};
  int largest = 0;
  for (int i = 1; i < 4; ++i) {
    if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
  }
  const float sign = c[largest] < 0 ? -1.0f : 1.0f;
  std::uint32_t packed = static_cast<std::uint32_t>(largest) << 30;
  int shift = 20;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    // 1023 levels (0..1022) so that 0 is exact.
    const float v = std::clamp(c[i] * sign / InvSqrt2, -1.0f, 1.0f);
    const auto q10 = static_cast<std::uint32_t>(std::lround((v + 1.0f) * 0.5f * 1022.0f));
    packed |= (q10 & 1023u) << shift;
    shift -= 10;
  }
  return packed;
}

engine::Quat QuantisedPose::UnpackRotation(std::uint32_t packed) {
  const int largest = static_cast<int>(packed >> 30);
  float c[4] = {0, 0, 0, 0};
  float sum = 0;
  int shift = 20;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    const float v = (static_cast<float>((packed >> shift) & 1023u) / 1022.0f * 2.0f - 1.0f) * InvSqrt2;
    c[i] = v;
    sum += v * v;
    shift -= 10;
  }
  // Rebuilt from unit length; rounding, or arbitrary bits from the wire, can push the sum above 1,
  // hence the floor at zero.
  c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
  engine::Quat q(c[3], c[0], c[1], c[2]);
  const float len = glm::length(glm::vec4(c[0], c[1], c[2], c[3]));
  return len > 1e-6f ? q / len : engine::IdentityRotation();
}

NetworkTransform::NetworkTransform() : NetComponent("NetworkTransform") {}

// The axis flags are bits 0 to 2, so 1 << i selects axis i. Flags accumulate until ClearDirty, so
// two publishes before one write send both changes.
void NetworkTransform::PoseValue::Publish(const QuantisedPose& pose, std::uint8_t changed, bool teleport) {
  for (int i = 0; i < 3; ++i) {
    if (changed & (1 << i)) sent_.position[i] = pose.position[i];
  }
  if (changed & MaskRotation) sent_.rotation = pose.rotation;
  changed_ |= changed;
  teleport_ = teleport_ || teleport;
  hasSent_ = true;
  MarkDirty();
}

void NetworkTransform::PoseValue::Write(WireWriter& writer, bool full) const {
  std::uint8_t mask = full ? MaskAll : changed_;
  if (!full && teleport_) mask |= MaskTeleport | MaskAll;
  writer.U8(mask);
  for (int i = 0; i < 3; ++i) {
    if (mask & (1 << i)) writer.VarI32(sent_.position[i]);
  }
  if (mask & MaskRotation) writer.U32(sent_.rotation);
}

bool NetworkTransform::PoseValue::ReadStaged(WireReader& reader, bool full) {
  std::uint8_t mask = 0;
  if (!reader.U8(mask) || (mask & ~(MaskAll | MaskTeleport)) != 0) return reader.Fail();
  if (full && (mask & MaskAll) != MaskAll) return reader.Fail();
  // Starting from the last pose fills in the axes a delta omits. Nothing is staged until the whole
  // value has been read.
  QuantisedPose p = sent_;
  for (int i = 0; i < 3; ++i) {
    if (!(mask & (1 << i))) continue;
    if (!reader.VarI32(p.position[i])) return false;
    // Widened first because the absolute value of the lowest 32-bit integer does not fit in 32
    // bits.
    if (std::abs(static_cast<std::int64_t>(p.position[i])) > static_cast<std::int64_t>(QuantisedPose::PositionLimit)) {
      return reader.Fail();
    }
  }
  if ((mask & MaskRotation) && !reader.U32(p.rotation)) return false;
  staged_ = p;
  stagedMask_ = mask;
  hasStaged_ = true;
  return true;
}

void NetworkTransform::PoseValue::CommitStaged(bool raiseEvents) {
  if (!hasStaged_) return;
  hasStaged_ = false;
  sent_ = staged_;
  hasSent_ = true;
  // A spawn's pose (no events) is where the object is built: no blending from elsewhere.
  transform_.Received(sent_, !raiseEvents || (stagedMask_ & MaskTeleport) != 0);
}

void NetworkTransform::SetInterpolate(bool on) {
  Interpolate = on;
  if (!on) buffer_.clear();
}

bool NetworkTransform::Teleport(const engine::Vec3& position, const engine::Quat& rotation, const engine::Vec3& scale) {
  if (!Finite(position) || !Finite(rotation) || !Finite(scale)) {
    ++refusedPoses_;
    engine::Log::Warning("[Netcode] Teleport refused: the pose is not finite.");
    return false;
  }
  // Before spawning, either side may place the object; afterwards only the host may.
  if (IsSpawned() && !IsServer()) return false;
  engine::Transform& t = GetTransform();
  t.SetPositionAndRotation(position, rotation);
  t.SetLocalScale(scale);
  pendingTeleport_ = true;
  return true;
}

void NetworkTransform::Sample(bool force, bool teleport) {
  engine::Transform& t = GetTransform();
  const engine::Vec3 position = t.Position();
  const engine::Quat rotation = t.Rotation();
  QuantisedPose pose;
  if (!QuantisedPose::TryFrom(position, rotation, pose)) {
    if (refusedPoses_++ == 0) engine::Log::Warning("[Netcode] " + Owner().Name() + ": a non-finite pose was not sent.");
    return;
  }
  std::uint8_t changed = 0;
  const QuantisedPose& sent = pose_.Sent();
  // Distance is measured from the last pose sent, not the last tick, so slow drift adds up: at
  // 0.015 per tick, the first tick stays under 0.02 and the second, at 0.03, is sent.
  if (force || glm::length(position - lastSentPosition_) > PositionThreshold) {
    for (int i = 0; i < 3; ++i) {
      if (force || pose.position[i] != sent.position[i]) changed |= static_cast<std::uint8_t>(1 << i);
    }
  }
  // The absolute value treats q and -q as equal, and the cap keeps rounding from handing acos a
  // value above 1, which would give NaN.
  const float dot = std::min(1.0f, std::fabs(glm::dot(rotation, lastSentRotation_)));
  const float degrees = glm::degrees(2.0f * std::acos(dot));
  if (force || (degrees > RotationThresholdDegrees && pose.rotation != sent.rotation)) changed |= MaskRotation;
  if (changed == 0 && !teleport) return;
  if (changed & (MaskX | MaskY | MaskZ)) lastSentPosition_ = position;
  if (changed & MaskRotation) lastSentRotation_ = rotation;
  pose_.Publish(pose, changed, teleport);
}

void NetworkTransform::OnNetworkSpawn() {
  buffer_.clear();
  if (IsServer()) {
    // The full sample below already holds any earlier placement, so a pending teleport is dropped.
    // Clearing the dirty state leaves later deltas with later changes only.
    pendingTeleport_ = false;
    Sample(true, false);
    pose_.ClearDirty();
  }
}

void NetworkTransform::OnNetworkTick() {
  if (!Enabled() || !IsServer()) return;
  const bool teleport = pendingTeleport_;
  pendingTeleport_ = false;
  Sample(teleport, teleport);
}

void NetworkTransform::Received(const QuantisedPose& pose, bool teleport) {
  if (!Enabled()) return;
  const engine::Vec3 position = pose.Position();
  const engine::Quat rotation = pose.Rotation();
  NetworkManager* m = Manager();
  if (!Interpolate || teleport || !m) {
    // Old entries would make OnFrame blend across the jump; the new pose is then the starting
    // point for the next blend.
    buffer_.clear();
    GetTransform().SetPositionAndRotation(position, rotation);
    if (Interpolate && m) buffer_.push_back(Entry{m->ReceivingTick() / static_cast<double>(m->TickRate()), position, rotation});
    return;
  }
  const double time = m->ReceivingTick() / static_cast<double>(m->TickRate());
  // Keeps the buffer in time order: an older tick is ignored, and a repeated one replaces its
  // entry.
  if (!buffer_.empty() && time < buffer_.back().time) return;
  if (!buffer_.empty() && time == buffer_.back().time) buffer_.pop_back();
  buffer_.push_back(Entry{time, position, rotation});
  while (buffer_.size() > 16) buffer_.pop_front();
}

void NetworkTransform::OnFrame() {
  if (!Interpolate || buffer_.empty() || IsServer()) return;
  NetworkManager* m = Manager();
  if (!m || !m->IsListening()) return;
  // Showing the past usually leaves a later pose to blend towards. At 20 ticks per second and
  // server time 1.0, this is 0.9; between entries at 0.85 and 0.95, f is 0.5. Past the newest
  // entry, f stops at 1 and the pose holds without extrapolating.
  const double renderTime = m->ServerTime() - 2.0 / m->TickRate();
  while (buffer_.size() > 2 && buffer_[1].time <= renderTime) buffer_.pop_front();
  const Entry& a = buffer_.front();
  if (buffer_.size() == 1 || renderTime <= a.time) {
    GetTransform().SetPositionAndRotation(a.position, a.rotation);
    return;
  }
  const Entry& b = buffer_[1];
  const double span = b.time - a.time;
  const float f = span > 0 ? static_cast<float>(std::clamp((renderTime - a.time) / span, 0.0, 1.0)) : 1.0f;
  GetTransform().SetPositionAndRotation(glm::mix(a.position, b.position, f), glm::slerp(a.rotation, b.rotation, f));
}

}  // namespace netcode
