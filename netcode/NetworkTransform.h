#pragma once
// Carries an object's pose from the host to every client: sampled once per network tick, sent
// as a reliable delta when the position moved more than PositionThreshold or the rotation turned
// more than RotationThresholdDegrees since the last pose sent. Compact: a change mask, the
// changed position axes as varints of 5 mm steps and the rotation as 32 bits (the three smallest
// components). Scale is never synchronised. With interpolation on, a client shows the pose about
// two ticks behind the server time, blended between the poses received; off, it snaps. Teleport
// (host) places the object at once and makes every client snap. Non-finite poses are refused.
#include <cstdint>
#include <deque>

#include "engine/core/Math.h"
#include "netcode/NetComponent.h"
#include "netcode/ReplicatedBase.h"

namespace netcode {

struct QuantisedPose {
  std::int32_t position[3] = {0, 0, 0};
  std::uint32_t rotation = 0;

  static constexpr float PositionStep = 0.005f;
  static constexpr float PositionLimit = 1.0e6f;
  // False for a non-finite or far-out pose.
  static bool TryFrom(const engine::Vec3& position, const engine::Quat& rotation, QuantisedPose& out);
  engine::Vec3 Position() const;
  engine::Quat Rotation() const;
  static std::uint32_t PackRotation(const engine::Quat& q);
  static engine::Quat UnpackRotation(std::uint32_t packed);
};

class NetworkTransform final : public NetComponent {
 public:
  NetworkTransform();

  float PositionThreshold = 0.02f;
  float RotationThresholdDegrees = 1.0f;
  bool Interpolate = true;

  void SetInterpolate(bool on);
  // Host: places the object now (scale too, locally) and makes clients snap to it. False for
  // non-finite values or on a client.
  bool Teleport(const engine::Vec3& position, const engine::Quat& rotation, const engine::Vec3& scale);
  std::uint64_t RefusedPoses() const { return refusedPoses_; }

  void OnNetworkSpawn() override;
  void OnNetworkTick() override;
  void OnFrame() override;

 private:
  class PoseValue final : public ReplicatedBase {
   public:
    explicit PoseValue(NetworkTransform* owner) : ReplicatedBase(owner, ReadPermission::Everyone), transform_(*owner) {}
    void Write(WireWriter& writer, bool full) const override;
    bool ReadStaged(WireReader& reader, bool full) override;
    void CommitStaged(bool raiseEvents) override;
    void DiscardStaged() override { hasStaged_ = false; }
    std::string Tag() const override { return "pose"; }
    void ClearDirty() override {
      ReplicatedBase::ClearDirty();
      changed_ = 0;
    }
    void Publish(const QuantisedPose& pose, std::uint8_t changed, bool teleport);
    const QuantisedPose& Sent() const { return sent_; }
    bool HasSent() const { return hasSent_; }

   private:
    NetworkTransform& transform_;
    QuantisedPose sent_;
    QuantisedPose staged_;
    std::uint8_t changed_ = 0;
    std::uint8_t stagedMask_ = 0;
    bool teleport_ = false;
    bool hasSent_ = false;
    bool hasStaged_ = false;
  };

  struct Entry {
    double time = 0;
    engine::Vec3 position{0.0f};
    engine::Quat rotation = engine::IdentityRotation();
  };
  void Received(const QuantisedPose& pose, bool teleport);
  void Sample(bool force, bool teleport);

  PoseValue pose_{this};
  std::deque<Entry> buffer_;
  engine::Vec3 lastSentPosition_{0.0f};
  engine::Quat lastSentRotation_ = engine::IdentityRotation();
  bool pendingTeleport_ = false;
  std::uint64_t refusedPoses_ = 0;
};

}  // namespace netcode
