#pragma once
// The plain look of one wizard, on its participant object: under the child "VisualRoot" a
// capsule body in the seat's identity colour, a pointed hat, a bright nose marker in front
// showing where it faces, and a ring on the ground around its feet. The parts follow the
// object (they are its children), so facing and position need no work per frame.
//
// Every frame it reads the participant's state: standing in the Void makes the body pulse in
// the Void-exposure colour; an eliminated wizard shrinks away over 0.35 s of real time and is
// hidden; it reappears at full size as soon as it is back in play (respawn).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/render/Color.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class ParticipantHealth;
class PlayerElimination;

class PlainParticipantView : public engine::Component {
 public:
  static constexpr float ShrinkSeconds = 0.35f;
  // From the body's centre down to its feet (a 2-unit capsule).
  static constexpr float FeetOffset = 1.0f;

  void OnWake() override;
  void OnAfterFrame() override;

  engine::Color IdentityColor() const { return identity_; }
  engine::Entity* VisualRoot() const { return visualRoot_.Get(); }
  bool Shown() const;

 private:
  void Build();
  void ShowExposure(bool exposed);

  engine::Ref<engine::Entity> visualRoot_;
  engine::Ref<engine::MeshRenderer> body_;
  engine::Ref<PlayerElimination> elimination_;
  engine::Ref<ParticipantHealth> health_;
  engine::Color identity_ = engine::Color::White();
  float eliminatedAt_ = -1.0f;
  bool exposedShown_ = false;
};

}  // namespace game
