#pragma once
// Placeholder of the participant's status overlays: only what the feedback hub calls.
#include "engine/core/Component.h"

namespace game {

class ParticipantStatePresentation : public engine::Component {
 public:
  virtual void Block();
};

}  // namespace game
