/*
 * Gives Block an empty body, so calling it changes nothing.
 */
#include "game/presentation/ParticipantStatePresentation.h"

namespace game {

void ParticipantStatePresentation::Block() {}

}  // namespace game
