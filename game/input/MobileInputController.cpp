#include "game/input/MobileInputController.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/contracts/PlanarDirection.h"

namespace game {

void MobileInputController::OnWake() {
  if (!commandSource) commandSource = Owner().Find<ParticipantCommandSource>();
  TryPlanarDirection(GetTransform().Forward(), currentAimDirection_);
}

void MobileInputController::OnFrame() {
  if (ParticipantCommandSource* source = commandSource.Get()) {
    source->SubmitMove(engine::Vec2(0.0f), currentAimDirection_, activeAimSlot_ >= 0);
  }
}

void MobileInputController::OnDisabled() { CancelInput(); }

void MobileInputController::CancelInput() {
  ++cancelCount_;
  activeAimSlot_ = -1;
  if (ParticipantCommandSource* source = commandSource.Get()) {
    source->SubmitMove(engine::Vec2(0.0f), currentAimDirection_, false);
  }
}

}  // namespace game
