#pragma once
// Binds an arena scene's touch HUD (stick, aim buttons in slot order, HUD root) to the local
// participant once it is known (online: when the owned participant sets up its local view).
// BindToParticipant, in order: nothing without a participant or one without touch input; the
// participant's "AimIndicator" child with its aim line (made when missing: world space, two
// points, widths 0.16 to 0.055, from "VisualRoot" or the participant); the touch input wired to
// the stick, the buttons and that line; each button given its slot's input mode and camera and
// its slot view; the participant's input switch wired and applied; on Android the HUD shown.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class SpellAimControl;
class VirtualJoystick;

class NetworkMobileHudBinder : public engine::Component {
 public:
  engine::Ref<VirtualJoystick> joystick;
  std::vector<engine::Ref<SpellAimControl>> spellControls;
  engine::Ref<engine::Entity> hudRoot;

  void Configure(engine::Ref<VirtualJoystick> stick, std::vector<engine::Ref<SpellAimControl>> controls,
                 engine::Ref<engine::Entity> root);
  // hudRoot when set, else the binder's own object.
  engine::Entity& HudRoot() const;

  void BindToParticipant(engine::Entity* participant);
};

}  // namespace game
