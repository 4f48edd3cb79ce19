#pragma once
// The status overlays drawn around a wizard (shield, impact, Void, health danger, placed spells).
// The wizard visual adds it to its object when missing.
#include "engine/core/Component.h"

namespace game {

class ParticipantStatePresentation : public engine::Component {
 public:
  void Block();
};

}  // namespace game
