/*
 * Turns the movement stick and the spell controls' events into move and cast commands for one
 * command source, and keeps the aim preview in step. A drag runs from started through updated to
 * released or canceled; activeAimSlot_ holds its slot, or -1 when there is none, and later drag
 * events from other slots are dropped. currentAimDirection_ outlives the drag, so moves and
 * instant casts that follow reuse the last aim. The handlers are attached on enabling and detached
 * on disabling, and losing the right to cast cancels whatever is under way.
 */
#include "game/input/MobileInputController.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "game/contracts/PlanarDirection.h"
#include "game/gameplay/participant/IAimPreview.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/input/SpellAimControl.h"
#include "game/input/VirtualJoystick.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellDefinition.h"

namespace game {

void MobileInputController::Configure(engine::Ref<VirtualJoystick> joystick,
                                      std::vector<engine::Ref<SpellAimControl>> controls,
                                      engine::Ref<IAimPreview> indicator) {
  // Swapping the list alone would leave the handlers on the old controls and none on the new ones,
  // so a live subscription is taken down first and rebuilt afterwards.
  const bool resubscribe = subscribed_;
  if (resubscribe) Unsubscribe();
  movementJoystick = joystick;
  spellControls = std::move(controls);
  aimIndicator = indicator;
  if (resubscribe) Subscribe();
}

void MobileInputController::OnWake() {
  // Only empty references are looked up on the owner; ones already set are kept.
  if (!commandSource) commandSource = Owner().Find<ParticipantCommandSource>();
  if (!spellCaster) spellCaster = Owner().Find<SpellCaster>();
  // Starts the aim from the body's facing, so a move or instant cast made before the first drag
  // already has a direction to send.
  TryPlanarDirection(GetTransform().Forward(), currentAimDirection_);
}

void MobileInputController::OnEnabled() { Subscribe(); }

void MobileInputController::OnFrame() {
  // Sent every frame, even with the stick at rest, because the return to zero is what replaces the
  // last walking command.
  SubmitMove(activeAimSlot_ >= 0);
  if (activeAimSlot_ >= 0) RefreshPreview(activeAimSlot_, currentAimDirection_);
}

void MobileInputController::OnDisabled() {
  // Detached first, so an event raised by a control while CancelInput cancels it no longer comes
  // back to the handlers here.
  Unsubscribe();
  CancelInput();
}

void MobileInputController::OnDestroyed() { Unsubscribe(); }

void MobileInputController::CancelInput() {
  ++cancelCount_;
  if (VirtualJoystick* stick = movementJoystick.Get()) stick->IgnoreUntilPointerRelease(CancelIgnoreSeconds);
  for (const auto& ref : spellControls) {
    if (SpellAimControl* control = ref.Get()) control->CancelInteraction();
  }
  activeAimSlot_ = -1;
  HidePreview();
  if (ParticipantCommandSource* source = commandSource.Get()) {
    // Goes out last: if a control answers the cancel with AimCanceled while subscribed, StopAiming
    // submits the stick's value, and this zero move must replace it. The aim is kept, only the
    // walking stops.
    source->SubmitMove(engine::Vec2(0.0f), currentAimDirection_, false);
  }
}

void MobileInputController::Subscribe() {
  if (subscribed_) return;
  subscribed_ = true;
  for (std::size_t i = 0; i < spellControls.size(); ++i) {
    SpellAimControl* control = spellControls[i].Get();
    // A missing control gets no entry, so the entries need not line up with the indices of
    // spellControls.
    if (!control) continue;
    Subscription s;
    s.control = spellControls[i];
    s.started = control->AimStarted.Subscribe([this](int slot) { OnAimStarted(slot); });
    s.updated = control->AimUpdated.Subscribe([this](int slot, engine::Vec3 d) { OnAimUpdated(slot, d); });
    s.released = control->AimReleased.Subscribe([this](int slot, engine::Vec3 d) { OnAimReleased(slot, d); });
    s.canceled = control->AimCanceled.Subscribe([this](int slot) { OnAimCanceled(slot); });
    s.instant = control->InstantCastRequested.Subscribe([this](int slot) { OnInstantCast(slot); });
    subscriptions_.push_back(s);
  }
  if (SpellCaster* caster = spellCaster.Get()) {
    // Remembers which caster issued the token, so that Unsubscribe hands it back to the same one
    // even if spellCaster has been pointed elsewhere since.
    subscribedCaster_ = spellCaster;
    castingToken_ = caster->CastingEnabledChanged().Subscribe([this](bool enabled) {
      if (!enabled) CancelInput();
    });
  }
}

void MobileInputController::Unsubscribe() {
  // Makes a second call harmless, as when OnDestroyed follows OnDisabled.
  if (!subscribed_) return;
  subscribed_ = false;
  for (const Subscription& s : subscriptions_) {
    SpellAimControl* control = s.control.Get();
    if (!control) continue;
    control->AimStarted.Unsubscribe(s.started);
    control->AimUpdated.Unsubscribe(s.updated);
    control->AimReleased.Unsubscribe(s.released);
    control->AimCanceled.Unsubscribe(s.canceled);
    control->InstantCastRequested.Unsubscribe(s.instant);
  }
  subscriptions_.clear();
  if (SpellCaster* caster = subscribedCaster_.Get()) caster->CastingEnabledChanged().Unsubscribe(castingToken_);
  subscribedCaster_.Reset();
}

void MobileInputController::OnAimStarted(int slot) {
  SpellCaster* caster = spellCaster.Get();
  // A slot that is not ready never becomes the active one. With no other drag running,
  // activeAimSlot_ stays -1, so the updates and the release of this drag are ignored and nothing
  // is cast.
  if (!caster || !caster->IsSlotReady(slot)) return;
  activeAimSlot_ = slot;
  RefreshPreview(slot, currentAimDirection_);
}

void MobileInputController::OnAimUpdated(int slot, const engine::Vec3& direction) {
  if (slot != activeAimSlot_) return;
  TryPlanarDirection(direction, currentAimDirection_);
  RefreshPreview(slot, currentAimDirection_);
}

void MobileInputController::OnAimReleased(int slot, const engine::Vec3& direction) {
  if (slot != activeAimSlot_) return;
  TryPlanarDirection(direction, currentAimDirection_);
  RefreshPreview(slot, currentAimDirection_);
  // The cast is submitted before StopAiming sends the move that ends aiming, and both carry the
  // direction of the release.
  if (ParticipantCommandSource* source = commandSource.Get()) source->SubmitCast(slot, currentAimDirection_);
  StopAiming();
}

void MobileInputController::OnAimCanceled(int slot) {
  if (slot == activeAimSlot_) StopAiming();
}

// Leaves activeAimSlot_ alone, so a drag on another slot carries on, and the cast takes that
// drag's latest direction.
void MobileInputController::OnInstantCast(int slot) {
  SpellCaster* caster = spellCaster.Get();
  if (!caster || !caster->CastingEnabled()) return;
  if (ParticipantCommandSource* source = commandSource.Get()) source->SubmitCast(slot, currentAimDirection_);
}

void MobileInputController::StopAiming() {
  activeAimSlot_ = -1;
  // Reports the end of aiming at once instead of waiting for the next OnFrame.
  SubmitMove(false);
  HidePreview();
}

void MobileInputController::RefreshPreview(int slot, const engine::Vec3& direction) {
  IAimPreview* preview = aimIndicator.Get();
  if (!preview) return;
  SpellCaster* caster = spellCaster.Get();
  const SpellDefinition* spell = caster ? caster->GetSpell(slot) : nullptr;
  // A spell is found only through a caster, so past this check caster is known to be non-null and
  // is used below without another test.
  if (!spell || spell->InputMode() != SpellInputMode::DirectionalDrag) {
    preview->Hide();
    return;
  }
  engine::Vec3 destination;
  // A slot with a destination for this direction shows that point; otherwise the preview falls
  // back to a line of fixed length.
  if (caster->TryGetPreviewDestination(slot, direction, destination)) {
    preview->ShowDestination(direction, destination);
  } else {
    preview->ShowDirection(direction, PreviewLength);
  }
}

void MobileInputController::HidePreview() {
  if (IAimPreview* preview = aimIndicator.Get()) preview->Hide();
}

void MobileInputController::SubmitMove(bool aiming) {
  if (ParticipantCommandSource* source = commandSource.Get()) {
    source->SubmitMove(StickValue(), currentAimDirection_, aiming);
  }
}

engine::Vec2 MobileInputController::StickValue() const {
  const VirtualJoystick* stick = movementJoystick.Get();
  // Without a stick the value is zero, so the aim still reaches the command source through
  // SubmitMove.
  return stick ? stick->Value() : engine::Vec2(0.0f);
}

}  // namespace game
