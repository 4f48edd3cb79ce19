// The two music loops, written as notes: a calm menu loop and a driving battle loop. Each is
// a whole number of bars; notes and reverb that ring past the end are wrapped onto the start,
// so the loop plays on without a seam.
#pragma once

#include "Clip.h"

namespace synth {

Clip MenuLoop();    // "Music/OrvelleMenuLoop": 80 BPM, 12 bars, 36 s
Clip BattleLoop();  // "Music/OrvelleBattleLoop": 126 BPM, 16 bars, about 30.5 s

}  // namespace synth
