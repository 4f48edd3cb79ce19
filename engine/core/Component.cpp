/*
 * Passes a component's requests on to its scene and to the world's sequence runner, both reached
 * through the owning entity. Starting or stopping sequences therefore needs an attached component.
 */
#include "engine/core/Component.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() {
  // A component that was never attached has no world to reach and no sequences to stop.
  if (owner_) owner_->GetScene().GetWorld().Sequences().StopAllOf(this);
}

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

Scene& Component::GetScene() const { return owner_->GetScene(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already stored, so an unattached component keeps the setting without the scene
  // being told.
  if (!owner_ || destroyPending_) return;
  Scene& scene = owner_->GetScene();
  if (enabled) {
    scene.Enable(*this);
  } else {
    scene.Disable(*this);
  }
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->ActiveInHierarchy() && awoken_;
}

SequenceId Component::StartSequence(Sequence sequence) {
  return owner_->GetScene().GetWorld().Sequences().Start(*this, std::move(sequence));
}

void Component::StopSequence(SequenceId id) { owner_->GetScene().GetWorld().Sequences().Stop(id); }

void Component::StopAllSequences() { owner_->GetScene().GetWorld().Sequences().StopAllOf(this); }

namespace {
Sequence DelayedCall(std::function<void()> action, float seconds) {
  // The action is a by-value parameter, so the coroutine keeps it alive across the wait.
  co_await Seconds{seconds};
  if (action) action();
}
}  // namespace

SequenceId Component::Invoke(std::function<void()> action, float seconds) {
  return StartSequence(DelayedCall(std::move(action), seconds));
}

}  // namespace engine
