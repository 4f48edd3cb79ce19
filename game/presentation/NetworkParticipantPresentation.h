#pragma once
// A participant id's identity accent colour.
#include <cstdint>

#include "engine/render/Color.h"

namespace game {

class NetworkParticipantPresentation {
 public:
  // White for an invalid (negative) id, else one of four colours by id mod 4.
  static engine::Color AccentColor(std::int32_t participantId);
};

}  // namespace game
