#pragma once
// Placeholder of the participant's renderer flash: only what the effects call.
#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace game {

class ParticipantVisualFeedback : public engine::Component {
 public:
  virtual void Flash(const engine::Color& color, float duration);
};

}  // namespace game
