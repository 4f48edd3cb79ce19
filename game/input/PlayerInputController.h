#pragma once
// Keyboard and mouse play for the local human. Every frame it turns the held keys and the mouse
// into one move and any casts of its participant's ParticipantCommandSource:
//   W A S D   move (x from A/D, y from S/W, each −1, 0 or 1: W+D reads (1, 1) and the authority
//             shortens it), aiming toward the mouse;
//   mouse     aims: the ray through the pointer meets the floor plane, and the ground direction
//             from the wizard to that point becomes the aim (kept when the pointer rests on the
//             wizard, the ray runs parallel to the floor or meets it behind the camera);
//   left click or 1   slot 0 (a click over a UI element casts nothing; 1 always casts);
//   2 slot 1, 4 slot 3, 3 slot 2 — submitted in the order 0, 1, 3, 2 when pressed together.
// Slots are addressed whatever spell they hold. The cast results are not used here.
//
// Enabling it enables its seven actions; disabling it first submits a stop move (no input, the
// current aim, not aiming) and then disables them, so the last move a disabled controller sent
// is always the stop. Only the input mode switch (InputModeController) enables or disables it.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/input/InputAction.h"
#include "game/gameplay/participant/ILocalHumanInput.h"

namespace engine {
class Camera;
class Input;
}  // namespace engine

namespace game {

class ILocalPresentationPose;
class ParticipantCommandSource;

class PlayerInputController : public engine::Component, public ILocalHumanInput {
 public:
  // The sibling command source (looked up when waking and again when starting, if missing).
  engine::Ref<ParticipantCommandSource> commandSource;
  // The camera the mouse aims through; the scene's main camera on first use when unset.
  engine::Ref<engine::Camera> aimCamera;
  // Online only: the owner's shown pose, which the aim starts from (found among the siblings).
  engine::Ref<ILocalPresentationPose> networkParticipant;
  // Height of the floor plane the mouse ray is cut with.
  float aimPlaneHeight = 0.0f;

  // The seven actions, created when the component wakes, in this order.
  std::unique_ptr<InputAction> moveAction;
  std::unique_ptr<InputAction> pointAction;
  std::unique_ptr<InputAction> forceOrbMouseAction;
  std::unique_ptr<InputAction> forceOrbKeyboardAction;
  std::unique_ptr<InputAction> repulseWaveAction;
  std::unique_ptr<InputAction> blinkStepAction;
  std::unique_ptr<InputAction> thirdCustomAction;

  void OnWake() override;
  void OnEnabled() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  // Unit, on the ground plane; (0, 0, 1) until the mouse first gives a direction.
  const engine::Vec3& CurrentAimDirection() const { return currentAimDirection_; }

 private:
  void CreateActions();
  void SetActionsEnabled(bool enabled);
  void FindSiblings();
  engine::Camera* AimCamera();
  engine::Vec3 AimOrigin() const;
  void UpdateAim(const engine::Input& input);
  void SubmitMove(const engine::Input& input);
  void SubmitCasts(const engine::Input& input);
  engine::Input& WorldInput() const;

  engine::Vec3 currentAimDirection_{0.0f, 0.0f, 1.0f};
};

}  // namespace game
