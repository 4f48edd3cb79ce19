#pragma once
// The touch input of the local human (the on-screen stick and one aim button per slot), live
// while the input switch turns it on. Every frame it submits a move with the stick's value
// (zero without a stick) and the current aim, aiming while a slot is being aimed, and keeps the
// aim preview on the aimed slot.
//
// Aim buttons (index = slot), each event only for the slot it names:
//   AimStarted           the slot becomes the aimed one, when the caster reports it ready;
//   AimUpdated           the aim follows the button; the preview with it;
//   AimReleased          the aim follows, the slot's cast is submitted along it, aiming stops;
//   AimCanceled          aiming stops (nothing cast);
//   InstantCastRequested the slot's cast along the current aim, while casting is on.
// Stopping the aim submits a move (stick value, current aim, not aiming) at once and hides the
// preview. The preview shows drag spells only: up to the caster's preview destination when it
// gives one, else 3 units along the aim.
//
// CancelInput: the stick ignores the finger still down until it lifts (or 0.35 s of real time)
// and is reset, every aim button cancels its gesture, aiming stops and a stop move (no input,
// the current aim, not aiming) is submitted. It runs when casting is switched off, when the
// component is disabled, and when the input switch or the online layers ask.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace game {

class IAimPreview;
class ParticipantCommandSource;
class SpellAimControl;
class SpellCaster;
class VirtualJoystick;

class MobileInputController : public engine::Component {
 public:
  static constexpr float CancelIgnoreSeconds = 0.35f;
  static constexpr float PreviewLength = 3.0f;

  engine::Ref<VirtualJoystick> movementJoystick;
  std::vector<engine::Ref<SpellAimControl>> spellControls;  // index = slot
  engine::Ref<IAimPreview> aimIndicator;
  // Siblings (found when waking when unset).
  engine::Ref<SpellCaster> spellCaster;
  engine::Ref<ParticipantCommandSource> commandSource;

  // Swaps the references; while enabled, the subscriptions move to the new aim buttons.
  void Configure(engine::Ref<VirtualJoystick> joystick, std::vector<engine::Ref<SpellAimControl>> controls,
                 engine::Ref<IAimPreview> indicator);

  void OnWake() override;
  void OnEnabled() override;
  void OnFrame() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  void CancelInput();

  const engine::Vec3& CurrentAimDirection() const { return currentAimDirection_; }
  // The slot being aimed, −1 when none.
  int ActiveAimSlot() const { return activeAimSlot_; }
  // How often CancelInput ran (the input switch's tests read it).
  int CancelCount() const { return cancelCount_; }

 private:
  struct Subscription {
    engine::Ref<SpellAimControl> control;
    engine::EventToken started = 0, updated = 0, released = 0, canceled = 0, instant = 0;
  };
  void Subscribe();
  void Unsubscribe();
  void OnAimStarted(int slot);
  void OnAimUpdated(int slot, const engine::Vec3& direction);
  void OnAimReleased(int slot, const engine::Vec3& direction);
  void OnAimCanceled(int slot);
  void OnInstantCast(int slot);
  void StopAiming();
  void RefreshPreview(int slot, const engine::Vec3& direction);
  void HidePreview();
  void SubmitMove(bool aiming);
  engine::Vec2 StickValue() const;

  engine::Vec3 currentAimDirection_{0.0f, 0.0f, 1.0f};
  int activeAimSlot_ = -1;
  int cancelCount_ = 0;
  std::vector<Subscription> subscriptions_;
  engine::Ref<SpellCaster> subscribedCaster_;
  engine::EventToken castingToken_ = 0;
  bool subscribed_ = false;
};

}  // namespace game
