#pragma once
// The owning client's own look of its casts before the host answers: one ring flash per spell
// slot ("LocalCastFlash_0" to "_3", children of this object, made on demand) and the feedback
// hub's anticipated-cast cue (pose, sound, vibration). A rejection stops that slot's ring and,
// when it is the pose's cast, cancels the wizard's cast pose; clearing withdraws everything and
// also runs when the component is disabled. Lives on the local human's participant object, on
// a client only.
#include <array>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/spells/SpellEnums.h"

namespace game {

class PooledRingEffect;

class NetworkCastPresentation : public engine::Component {
 public:
  static constexpr int SlotCount = 4;
  static constexpr float BlinkStartRadius = 0.6f;
  static constexpr float StartRadius = 0.12f;
  static constexpr float RepulseMinimumEndRadius = 0.5f;
  static constexpr float BlinkEndRadius = 0.08f;
  static constexpr float EndRadius = 0.4f;
  static constexpr float RepulseDuration = 0.32f;
  static constexpr float Duration = 0.18f;
  static constexpr float Width = 0.08f;
  static constexpr float RingHeight = 0.6f;
  static constexpr float FireOrbAimOffset = 0.7f;
  static constexpr const char* FlashPrefix = "LocalCastFlash_";

  // Creates the flash of every slot that has none.
  void Prepare();
  // `position` is the owner's presentation position, `aim` the sanitised aim, `radius` the
  // slot's runtime radius. Nothing for a slot outside 0 to 3.
  void Anticipate(int slot, std::uint32_t sequence, const engine::Vec3& position, const engine::Vec3& aim,
                  float radius);
  // Withdraws one anticipation: nothing unless it is the slot's last flash.
  void Reject(int slot, std::uint32_t sequence);
  void Clear();
  void OnDisabled() override { Clear(); }

  // Null until made; null for a slot outside 0 to 3.
  PooledRingEffect* Flash(int slot) const;
  std::uint32_t FlashSequence(int slot) const { return InRange(slot) ? sequences_[slot] : 0; }
  int PoseSlot() const { return poseSlot_; }
  std::uint32_t PoseSequence() const { return poseSequence_; }
  // Some ring plays or a pose is held.
  bool IsIdle() const;

 private:
  static bool InRange(int slot) { return slot >= 0 && slot < SlotCount; }
  PooledRingEffect& EnsureFlash(int slot);
  SpellId SlotSpell(int slot) const;
  void CancelCastPose();

  std::array<engine::Ref<PooledRingEffect>, SlotCount> flashes_{};
  std::array<std::uint32_t, SlotCount> sequences_{};
  int poseSlot_ = -1;
  std::uint32_t poseSequence_ = 0;
};

}  // namespace game
