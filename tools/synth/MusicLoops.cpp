/*
 * Turns two hand-written arrangements into loop clips. MenuLoop and BattleLoop fill one Track per
 * instrument, bar by bar, from a four-chord progression, add a melody for the later bars and hand
 * the tracks to RenderLoop. RenderLoop mixes them dry, folds the overhang onto the start, adds
 * reverb and finishes the clip. Note times count beats from the loop start, and `bars * 4` must
 * cover the beats written, or late notes land on the start.
 */
#include "MusicLoops.h"

#include "Sequencer.h"

#include <vector>

namespace synth {
namespace {

struct Bar {
  double root;                 // bass note
  std::vector<double> voicing; // chord tones for pads and arps
};

Clip RenderLoop(const std::string& name, double bpm, int beats, const std::vector<Track>& tracks,
                double room, double damp, double wet) {
  const std::uint64_t seed = SeedFor(name);
  Buffer mix;
  std::uint64_t trackSeed = seed;
  for (const Track& track : tracks) {
    // The seeds form a chain that begins at the name, so moving a track in the list changes the
    // random phases and noise of the tracks after it too.
    trackSeed = trackSeed * 2862933555777941757ull + 3037000493ull;
    RenderTrack(mix, track, bpm, trackSeed);
  }
  // 48 beats at 80 BPM give 36 s, or 1,587,600 samples.
  const std::size_t length = Samples(beats * 60.0 / bpm);
  // Padded past the loop length, so a mix that ends early still gives WrapTail a whole loop to
  // cut.
  mix.resize(std::max(mix.size(), length) + Samples(3.0), 0.0);
  // Two passes of the reverb input: the second hears the first's tail as the loop would.
  Reverb reverb(room, damp, wet);
  Buffer wrapped = mix;
  WrapTail(wrapped, length);
  Buffer twice(wrapped);
  twice.insert(twice.end(), wrapped.begin(), wrapped.end());
  reverb.Apply(twice);
  // Each pass is exactly `length` samples, so this keeps the second one, whose opening already
  // carries the reverb of the loop's end.
  Clip clip{name, Buffer(twice.begin() + static_cast<std::ptrdiff_t>(length), twice.end()), true};
  Finish(clip);
  return clip;
}

}  // namespace

Clip MenuLoop() {
  const double bpm = 80.0;
  const std::vector<Bar> progression{
      {45, {57, 60, 64, 67, 71}},  // Am9
      {41, {53, 57, 60, 64}},      // Fmaj7
      {48, {55, 60, 64, 71}},      // Cmaj7
      {43, {55, 59, 62, 64}},      // G6
  };
  Track pad{Instrument::Pad, 0.16, {}};
  Track bass{Instrument::WarmBass, 0.5, {}};
  Track arp{Instrument::Pluck, 0.2, {}};
  Track bell{Instrument::Bell, 0.22, {}};
  Track kick{Instrument::Kick, 0.35, {}};
  Track shaker{Instrument::Shaker, 0.12, {}};
  const int bars = 12;
  for (int bar = 0; bar < bars; ++bar) {
    const Bar& chord = progression[bar % 4];
    const double b = bar * 4.0;
    AddChord(pad, b, 4.0, chord.voicing, 1.0);
    bass.notes.push_back({b, 2.5, chord.root, 1.0});
    bass.notes.push_back({b + 2.5, 1.4, chord.root + 7.0, 0.7});
    const int step = bar < 4 ? 2 : 1;  // quarters first, eighths once it opens up
    for (int e = 0; e < 8; e += step) {
      // Steps through the chord three tones at a time, shifted by the bar number, an octave up. In
      // bar 0, e = 0, 2, 4, 6 picks indices 0, 1, 2, 3 and plays 69, 72, 76, 79.
      const double pitch = chord.voicing[(e * 3 + bar) % chord.voicing.size()] + 12.0;
      arp.notes.push_back({b + e * 0.5, 0.4, pitch, e % 4 == 0 ? 1.0 : 0.7});
    }
    if (bar >= 2) {
      kick.notes.push_back({b, 0.5, 0, 1.0});
      kick.notes.push_back({b + 2.5, 0.5, 0, 0.7});
      for (int e = 1; e < 8; e += 2) shaker.notes.push_back({b + e * 0.5, 0.2, 0, e == 3 || e == 7 ? 1.0 : 0.6});
    }
  }
  // A slow bell melody over the last eight bars.
  const std::vector<Note> melody{{0, 1.5, 76}, {1.5, 0.5, 74}, {2, 2, 72},  {4, 1.5, 69}, {5.5, 0.5, 72},
                                 {6, 2, 71},   {8, 1.5, 72}, {9.5, 0.5, 71}, {10, 2, 67}, {12, 3, 71}};
  for (int pass = 0; pass < 2; ++pass)
    for (Note n : melody) {
      // `n` is a copy, so the written melody keeps its own beats. The passes start at beats 16 and
      // 32, and the phrase is over by its beat 15.
      n.beat += 16.0 + pass * 16.0;
      n.velocity = 0.9;
      bell.notes.push_back(n);
    }
  return RenderLoop("Music/OrvelleMenuLoop", bpm, bars * 4, {pad, bass, arp, bell, kick, shaker}, 0.75, 0.4, 0.35);
}

Clip BattleLoop() {
  const double bpm = 126.0;
  const std::vector<Bar> progression{
      {38, {62, 65, 69}},  // Dm
      {34, {58, 62, 65}},  // Bb
      {41, {60, 65, 69}},  // F
      {36, {60, 64, 67}},  // C
  };
  Track pad{Instrument::Pad, 0.08, {}};
  Track bass{Instrument::PulseBass, 0.42, {}};
  Track stab{Instrument::Stab, 0.1, {}};
  Track lead{Instrument::Lead, 0.16, {}};
  Track kick{Instrument::Kick, 0.6, {}};
  Track snare{Instrument::Snare, 0.32, {}};
  Track hat{Instrument::Hat, 0.1, {}};
  const int bars = 16;
  for (int bar = 0; bar < bars; ++bar) {
    const Bar& chord = progression[bar % 4];
    const double b = bar * 4.0;
    std::vector<double> low;
    // The pad sits an octave below the stabs, which play the same chord as written.
    for (double p : chord.voicing) low.push_back(p - 12.0);
    AddChord(pad, b, 4.0, low, 1.0);
    for (int e = 0; e < 8; ++e) {
      const bool up = e % 2 == 1;
      bass.notes.push_back({b + e * 0.5, 0.4, chord.root + (up ? 12.0 : 0.0), up ? 0.7 : 1.0});
    }
    for (double s : {0.0, 1.5, 3.0}) AddChord(stab, b + s, 0.35, chord.voicing, s == 0.0 ? 1.0 : 0.75);
    for (int q = 0; q < 4; ++q) kick.notes.push_back({b + q, 0.5, 0, 1.0});
    snare.notes.push_back({b + 1, 0.5, 0, 1.0});
    snare.notes.push_back({b + 3, 0.5, 0, 1.0});
    if (bar % 4 == 3) snare.notes.push_back({b + 3.75, 0.25, 0, 0.45});
    // Sixteenths: loudest halfway through each beat, softest on the odd steps.
    for (int s = 0; s < 16; ++s) hat.notes.push_back({b + s * 0.25, 0.1, 0, s % 4 == 2 ? 1.0 : (s % 2 ? 0.45 : 0.65)});
  }
  // The riff comes in for the second half.
  const std::vector<Note> riff{{0, 0.5, 74}, {0.5, 0.5, 77}, {1, 1, 81}, {2, 0.5, 79}, {2.5, 0.5, 77},
                               {3, 1, 74},   {4, 0.5, 74}, {4.5, 0.5, 77}, {5, 1, 82}, {6, 1, 81},
                               {7, 1, 77},   {8, 0.5, 72}, {8.5, 0.5, 76}, {9, 1, 79}, {10, 1, 77},
                               {11, 1, 76},  {12, 2, 74},  {14, 1, 76},    {15, 1, 72}};
  for (int pass = 0; pass < 2; ++pass)
    for (Note n : riff) {
      // The passes start at beats 32 and 48, so the 16-beat riff ends exactly at beat 64, the
      // loop's end.
      n.beat += 32.0 + pass * 16.0;
      lead.notes.push_back(n);
    }
  return RenderLoop("Music/OrvelleBattleLoop", bpm, bars * 4, {pad, bass, stab, lead, kick, snare, hat}, 0.5, 0.5, 0.18);
}

}  // namespace synth
