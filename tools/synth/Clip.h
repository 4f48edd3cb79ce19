// A rendered sound: its resource name, mono samples in -1..1 and whether it loops. Finishing
// a clip scales it to a fixed peak (well under full scale) and, for one-shots, guarantees
// silent ends; a loop's ends meet because its tail was wrapped onto its start while rendering.
#pragma once

#include "Dsp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

struct Clip {
  std::string name;
  Buffer samples;
  bool loop = false;
};

// Peak the clip reaches after finishing: -3 dBFS.
inline constexpr double kTargetPeak = 0.708;

// Scales to kTargetPeak; one-shots get 4 ms of fade-in and 25 ms of fade-out.
void Finish(Clip& clip);

// Adds the part past `length` back onto the start (the next pass of the loop) and cuts there.
void WrapTail(Buffer& buffer, std::size_t length);

// 16-bit PCM, mono, 44.1 kHz RIFF/WAVE bytes (rounded, clamped; no dither, so it is repeatable).
std::vector<std::uint8_t> EncodeWav(const Buffer& samples);

// FNV-1a of the name: each clip's own noise seed.
std::uint64_t SeedFor(const std::string& name);

}  // namespace synth
