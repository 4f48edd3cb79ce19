// Notes on a beat grid played by a few instruments. Music is written as tracks of notes
// (chords, bass, rhythm); rendering mixes each note into one buffer at its exact sample.
#pragma once

#include "Dsp.h"

#include <cstdint>
#include <vector>

namespace synth {

enum class Instrument {
  Pad,       // detuned saws, slow swell, low-passed
  WarmBass,  // sine with a little triangle, round
  PulseBass, // detuned saws with a closing filter, for driving eighths
  Pluck,     // triangle and sine, short decay
  Bell,      // inharmonic sines, long ring
  Lead,      // two detuned squares, gentle vibrato, low-passed
  Stab,      // short saw chord hit
  Kick,      // sine with a fast pitch drop
  Snare,     // band-passed noise and a tone body
  Hat,       // high-passed noise tick
  Shaker,    // soft band-passed noise
};

struct Note {
  double beat = 0.0;    // start, in beats from the loop start
  double length = 1.0;  // in beats
  double pitch = 60.0;  // MIDI note (ignored by drums)
  double velocity = 1.0;
};

struct Track {
  Instrument instrument = Instrument::Pad;
  double gain = 1.0;
  std::vector<Note> notes;
};

// Mixes one note into `out` (grown when it runs past the end).
void RenderNote(Buffer& out, double startSeconds, double seconds, double hz, double velocity,
                Instrument instrument, std::uint64_t seed);

// Mixes every note of the track; `bpm` turns beats into seconds.
void RenderTrack(Buffer& out, const Track& track, double bpm, std::uint64_t seed);

// Adds a chord (pitches) at one beat to a track.
void AddChord(Track& track, double beat, double length, const std::vector<double>& pitches,
              double velocity = 1.0);

}  // namespace synth
