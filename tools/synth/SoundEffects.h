// The one-shot sounds: the eight core combat and match sounds, the later spells' cues and each
// void theme's collapse-warning and collapse sounds. Each spell family has its own timbre: fire
// is noise and saw, force is sub sweeps and air, arcane is glassy sines, lightning is buzz and
// crackle, ward is shimmering chords, time is a reversed swell, stone is rumble and debris.
#pragma once

#include "Clip.h"

#include <string>
#include <vector>

namespace synth {

// Every one-shot, in catalogue order.
std::vector<Clip> SoundEffects();

// Resource names of the eight core sounds, the seven cues and the theme sounds.
std::vector<std::string> CoreClipNames();
std::vector<std::string> CueClipNames();
std::vector<std::string> ThemeNames();
std::string CollapseWarningName(const std::string& theme);  // "Arena/<theme>CollapseWarning"
std::string CollapseName(const std::string& theme);         // "Arena/<theme>Collapse"

}  // namespace synth
