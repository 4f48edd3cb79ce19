#pragma once
// One touch aim button as the views above the input see it: its gesture events and the
// switches a slot view turns. The input layer's aim control implements it; the slot view in the
// interface layer talks to it through this, so neither sibling includes the other.
//
// Events carry the slot index; directions are unit vectors on the ground.
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/spells/SpellEnums.h"

namespace game {

class ISpellAimButton {
 public:
  virtual ~ISpellAimButton() = default;

  engine::Event<int> AimStarted;
  engine::Event<int, engine::Vec3> AimUpdated;
  engine::Event<int, engine::Vec3> AimReleased;
  engine::Event<int> AimCanceled;
  engine::Event<int> InstantCastRequested;
  engine::Event<int> PointerPressed;

  virtual int SlotIndex() const = 0;
  virtual SpellInputMode InputMode() const = 0;
  // A new mode cancels a gesture under way (AimCanceled) and resets; the same mode does nothing.
  virtual void SetInputProfile(SpellInputMode profile) = 0;
  // Switching off cancels a gesture under way (AimCanceled) and resets.
  virtual void SetInteractionEnabled(bool isEnabled) = 0;
  virtual bool InteractionEnabled() const = 0;
  // AimCanceled when a gesture is under way; then no pointer and no valid aim.
  virtual void CancelInteraction() = 0;
  // The same reset, without an event.
  virtual void ResetAimState() = 0;
  // A press-drag gesture is under way.
  virtual bool GestureActive() const = 0;
};

}  // namespace game
