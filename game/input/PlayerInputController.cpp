/*
 * Polls the input actions once a frame and passes the result to the sibling command source. The
 * aim is updated first, then the move and the casts go out, so both carry the aim of the same
 * frame. The actions are built on waking and switched on and off with the component. The aim
 * vector is the state kept between frames: a frame that yields no new direction leaves the last
 * one in use.
 */
#include "game/input/PlayerInputController.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/input/GroundAim.h"
#include "game/input/ILocalPresentationPose.h"
#include "engine/input/UiPointerQuery.h"

namespace game {
namespace {

using engine::Key;
using engine::MouseButton;

std::unique_ptr<InputAction> Button(const char* name, const char* controlType, InputBinding binding) {
  return std::make_unique<InputAction>(name, InputActionType::Button, controlType, binding);
}

}  // namespace

void PlayerInputController::OnWake() {
  FindSiblings();
  CreateActions();
}

void PlayerInputController::OnStart() { FindSiblings(); }

void PlayerInputController::OnEnabled() { SetActionsEnabled(true); }

// With no source left there is nothing to stop, but the actions are disabled all the same.
void PlayerInputController::OnDisabled() {
  if (ParticipantCommandSource* source = commandSource.Get()) {
    source->SubmitMove(engine::Vec2(0.0f), currentAimDirection_, false);
  }
  SetActionsEnabled(false);
}

// OnFrame tests moveAction alone, which is enough because the actions are created together and
// reset together here.
void PlayerInputController::OnDestroyed() {
  moveAction.reset();
  pointAction.reset();
  forceOrbMouseAction.reset();
  forceOrbKeyboardAction.reset();
  repulseWaveAction.reset();
  blinkStepAction.reset();
  thirdCustomAction.reset();
}

void PlayerInputController::CreateActions() {
  moveAction = std::make_unique<InputAction>(
      "Move", InputActionType::Value, "Vector2",
      InputBinding::TwoDVector(engine::Composite2D::Wasd(engine::CompositeMode::Digital)));
  pointAction = std::make_unique<InputAction>("Point", InputActionType::PassThrough, "Vector2",
                                              InputBinding::MousePosition());
  forceOrbMouseAction = Button("Force Orb Mouse", "Button", InputBinding::Mouse(MouseButton::Left));
  forceOrbKeyboardAction = Button("Force Orb Keyboard", "Button", InputBinding::Keyboard(Key::Digit1));
  repulseWaveAction = Button("Repulse Wave", "Button", InputBinding::Keyboard(Key::Digit2));
  blinkStepAction = Button("Blink Step", "Button", InputBinding::Keyboard(Key::Digit3));
  thirdCustomAction = Button("Custom Slot 3", "", InputBinding::Keyboard(Key::Digit4));
}

void PlayerInputController::SetActionsEnabled(bool enabled) {
  for (InputAction* action : {moveAction.get(), pointAction.get(), forceOrbMouseAction.get(),
                              forceOrbKeyboardAction.get(), repulseWaveAction.get(), blinkStepAction.get(),
                              thirdCustomAction.get()}) {
    // The pointers are null before CreateActions and after OnDestroyed; a call at such a time
    // changes nothing.
    if (!action) continue;
    if (enabled) {
      action->Enable();
    } else {
      action->Disable();
    }
  }
}

void PlayerInputController::FindSiblings() {
  // Fills only an empty reference, so one assigned beforehand is kept and the second call from
  // OnStart does no harm.
  if (!commandSource) commandSource = Owner().Find<ParticipantCommandSource>();
  if (!networkParticipant) networkParticipant = FindRef<ILocalPresentationPose>();
}

engine::Input& PlayerInputController::WorldInput() const { return GetScene().GetWorld().Slot<engine::Input>(); }

void PlayerInputController::OnFrame() {
  if (!moveAction) return;
  const engine::Input& input = WorldInput();
  UpdateAim(input);
  // The aim has already been updated here, so it follows the mouse even while there is no source
  // to submit to.
  if (!commandSource) return;
  SubmitMove(input);
  SubmitCasts(input);
}

engine::Camera* PlayerInputController::AimCamera() {
  // Looked up again whenever the reference is empty; while the scene has no main camera this
  // returns null and UpdateAim keeps the old aim.
  if (!aimCamera) aimCamera = engine::Camera::MainOf(GetScene());
  return aimCamera.Get();
}

engine::Vec3 PlayerInputController::AimOrigin() const {
  if (const ILocalPresentationPose* pose = networkParticipant.Get()) return pose->LocalPresentationPosition();
  return GetTransform().Position();
}

void PlayerInputController::UpdateAim(const engine::Input& input) {
  const engine::Camera* camera = AimCamera();
  if (!camera) return;
  const engine::Ray ray = camera->ScreenPointToRay(pointAction->ReadVector2(input));
  // With the wizard at (2, 0, 1) and the ray meeting the floor at (5, 0, 1), the aim becomes (1,
  // 0, 0).
  const auto point = GroundAim::IntersectPlane(ray, aimPlaneHeight);
  if (!point) return;
  if (const auto direction = GroundAim::DirectionTo(AimOrigin(), *point)) currentAimDirection_ = *direction;
}

void PlayerInputController::SubmitMove(const engine::Input& input) {
  // Uses the source without a test, so it may be called only after OnFrame's check.
  commandSource->SubmitMove(moveAction->ReadVector2(input), currentAimDirection_, true);
}

void PlayerInputController::SubmitCasts(const engine::Input& input) {
  // Each submission may end the round and switch this component off: re-check the source.
  const auto cast = [this](int slot) {
    if (ParticipantCommandSource* source = commandSource.Get()) source->SubmitCast(slot, currentAimDirection_);
  };
  const bool mouseCast =
      forceOrbMouseAction->WasPressedThisFrame(input) && !GetScene().GetWorld().Slot<engine::UiPointerQuery>().IsPointerOverUi();
  // Key and click are merged into one flag, so pressing both in the same frame submits slot 0
  // once.
  const bool slot0 = forceOrbKeyboardAction->WasPressedThisFrame(input) || mouseCast;
  const bool slot1 = repulseWaveAction->WasPressedThisFrame(input);
  const bool slot3 = thirdCustomAction->WasPressedThisFrame(input);
  const bool slot2 = blinkStepAction->WasPressedThisFrame(input);
  // Every press has been read before the first cast goes out, so whatever a cast switches off
  // cannot change which slots were pressed.
  if (slot0) cast(0);
  if (slot1) cast(1);
  if (slot3) cast(3);
  if (slot2) cast(2);
}

}  // namespace game
