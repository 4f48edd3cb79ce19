#include "game/presentation/NetworkParticipantPresentation.h"

#include <array>

namespace game {

engine::Color NetworkParticipantPresentation::AccentColor(std::int32_t participantId) {
  constexpr std::array<engine::Color, 4> Accents = {{
      {0.32f, 0.78f, 1.0f, 1.0f},
      {0.92f, 0.28f, 0.32f, 1.0f},
      {0.96f, 0.68f, 0.18f, 1.0f},
      {0.68f, 0.38f, 0.95f, 1.0f},
  }};
  if (participantId < 0) return engine::Color::White();
  return Accents[static_cast<std::size_t>(participantId % 4)];
}

}  // namespace game
