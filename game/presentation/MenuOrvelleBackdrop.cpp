/*
 * Spins a prop a little further each frame and sets its height on a sine wave around the position
 * captured in OnWake, which has to run before the first OnFrame.
 */
#include "game/presentation/MenuOrvelleBackdrop.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace game {

void MenuOrvelleBackdrop::OnWake() { startingPosition_ = GetTransform().LocalPosition(); }

void MenuOrvelleBackdrop::OnFrame() {
  const engine::Time& time = GetScene().GetWorld().GetTime();
  engine::Transform& transform = GetTransform();
  const float turn = rotationSpeed * time.UnscaledDeltaTime();
  if (std::isfinite(turn)) transform.SetLocalRotation(transform.LocalRotation() * engine::YawRotation(turn));
  const float lift = hoverAmplitude * std::sin(hoverSpeed * time.UnscaledTime());
  // Offsetting the stored position rather than the current one keeps the hover from drifting.
  if (std::isfinite(lift)) transform.SetLocalPosition(startingPosition_ + engine::Vec3(0.0f, lift, 0.0f));
}

}  // namespace game
