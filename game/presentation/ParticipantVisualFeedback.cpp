#include "game/presentation/ParticipantVisualFeedback.h"

namespace game {

void ParticipantVisualFeedback::Flash(const engine::Color&, float) {}

}  // namespace game
