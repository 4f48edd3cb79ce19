// Every clip the game loads, rendered in a fixed order, and the files they become: one
// "<name>.wav" per clip under the output folder, plus a listening reel for review.
#pragma once

#include "Clip.h"

#include <filesystem>
#include <string>
#include <vector>

namespace synth {

// All one-shots then the two music loops.
std::vector<Clip> AllClips();

// Writes each clip as <folder>/<name>.wav (folders made as needed). Returns false and fills
// `error` when a file cannot be written.
bool WriteClips(const std::vector<Clip>& clips, const std::filesystem::path& folder, std::string& error);

// Every clip one after another with 0.6 s of silence between; a loop plays once and then its
// first 4 s again, so the join can be heard.
Buffer ListeningReel(const std::vector<Clip>& clips);

}  // namespace synth
