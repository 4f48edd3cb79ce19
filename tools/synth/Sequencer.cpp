/*
 * Synthesises notes sample by sample and adds them to a shared mix. RenderTrack converts beats to
 * seconds and pitches to hertz, gives each note its own seed and calls RenderNote. That takes one
 * of two paths: drums, with fixed lengths and their shape computed in Drum, or pitched
 * instruments, shaped by an Adsr. Oscillators, filters and noise are made afresh for each note, so
 * the output buffer is all that notes share, and overlapping notes simply sum.
 */
#include "Sequencer.h"

#include <cmath>

namespace synth {
namespace {

// Values are attack, decay, sustain, release: times in seconds, sustain as a level. With sustain 0
// (Pluck, Bell) a note dies away even while held. Adsr raises the shortest attacks to 2 ms.
Adsr EnvelopeFor(Instrument instrument) {
  switch (instrument) {
    case Instrument::Pad: return {0.6, 1.0, 0.75, 1.4};
    case Instrument::WarmBass: return {0.01, 0.3, 0.7, 0.12};
    case Instrument::PulseBass: return {0.004, 0.12, 0.55, 0.05};
    case Instrument::Pluck: return {0.003, 0.25, 0.0, 0.2};
    case Instrument::Bell: return {0.002, 1.2, 0.0, 1.0};
    case Instrument::Lead: return {0.02, 0.2, 0.8, 0.15};
    case Instrument::Stab: return {0.004, 0.15, 0.3, 0.1};
    default: return {0.001, 0.1, 0.0, 0.05};
  }
}

// The oscillator, filters and noise keep state between calls, so this must run once per sample in
// time order. Each drum ramps up from zero at t = 0, which avoids a step at the start.
double Drum(Instrument instrument, double t, Noise& noise, Biquad& a, Biquad& b, Oscillator& osc) {
  switch (instrument) {
    case Instrument::Kick: {
      // Drops from 158 Hz towards 48 Hz; after 50 ms it is near 75 Hz.
      const double f = 48.0 + 110.0 * std::exp(-t * 28.0);
      const double click = a.Process(noise.Next()) * std::exp(-t * 300.0) * 0.3;
      return (osc.Next(f) * std::exp(-t * 7.0) + click) * std::fmin(t / 0.0015, 1.0);
    }
    case Instrument::Snare: {
      const double body = osc.Next(185.0 + 40.0 * std::exp(-t * 40.0)) * std::exp(-t * 22.0) * 0.6;
      const double rattle = b.Process(a.Process(noise.Next())) * std::exp(-t * 16.0) * 1.2;
      return (body + rattle) * std::fmin(t / 0.001, 1.0);
    }
    case Instrument::Hat:
      return a.Process(noise.Next()) * std::exp(-t * 55.0) * std::fmin(t / 0.0008, 1.0);
    case Instrument::Shaker: {
      const double env = std::fmin(t / 0.012, 1.0) * std::exp(-t * 30.0);
      return a.Process(noise.Next()) * env;
    }
    default: return 0.0;
  }
}

// A drum left out here would take the pitched path in RenderNote, whose default case adds silence.
bool IsDrum(Instrument i) {
  return i == Instrument::Kick || i == Instrument::Snare || i == Instrument::Hat || i == Instrument::Shaker;
}

// Seconds, whatever the note's written length. The decays have nearly died by then: the kick's
// exp(-7t) is about 0.015 at 0.6 s.
double DrumLength(Instrument i) {
  switch (i) {
    case Instrument::Kick: return 0.6;
    case Instrument::Snare: return 0.45;
    case Instrument::Hat: return 0.15;
    default: return 0.25;
  }
}

}  // namespace

void RenderNote(Buffer& out, double startSeconds, double seconds, double hz, double velocity,
                Instrument instrument, std::uint64_t seed) {
  Noise noise(seed);
  // The start must not be negative, because it becomes an unsigned index.
  const std::size_t start = Samples(startSeconds);
  if (IsDrum(instrument)) {
    Biquad a(FilterType::HighPass, 7000.0, 0.7), b(FilterType::LowPass, 9000.0, 0.7);
    if (instrument == Instrument::Kick) a = Biquad(FilterType::BandPass, 3000.0, 1.0);
    if (instrument == Instrument::Snare) a = Biquad(FilterType::BandPass, 2200.0, 0.6);
    if (instrument == Instrument::Shaker) a = Biquad(FilterType::BandPass, 6500.0, 1.5);
    Oscillator osc(Wave::Sine);
    const std::size_t n = Samples(DrumLength(instrument));
    if (out.size() < start + n) out.resize(start + n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      double s = Drum(instrument, t, noise, a, b, osc);
      // The last 441 samples (10 ms) fade down to 1/441, since an exponential decay never reaches
      // zero by itself.
      const double tailFade = std::fmin(1.0, static_cast<double>(n - i) / Samples(0.01));
      out[start + i] += s * velocity * tailFade;
    }
    return;
  }
  const Adsr env = EnvelopeFor(instrument);
  // The release rings on after the written length: a 3 s pad note lasts 4.4 s, or 194,040 samples.
  const std::size_t n = Samples(env.Length(seconds));
  if (out.size() < start + n) out.resize(start + n, 0.0);
  // Both stacks draw their start phases from the note's noise, whichever instrument plays, so
  // swapping these two lines changes the sound.
  Unison saws(Wave::Saw, 3, 9.0, noise);
  Unison squares(Wave::Square, 2, 6.0, noise);
  Oscillator sine(Wave::Sine), tri(Wave::Triangle), sub(Wave::Sine);
  std::vector<Oscillator> partials(4, Oscillator(Wave::Sine));
  // lp2 is never retuned: it stays at 1200 Hz as the second stage for PulseBass and Lead. WarmBass
  // is the one case that leaves lp at 1200 Hz.
  Biquad lp(FilterType::LowPass, 1200.0, 0.7), lp2(FilterType::LowPass, 1200.0, 0.7);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double e = env.At(t, seconds);
    double s = 0.0;
    switch (instrument) {
      case Instrument::Pad: {
        lp.Set(700.0 + 900.0 * e + 150.0 * std::sin(t * 0.7), 0.8);
        s = lp.Process(saws.Next(hz) * 0.6 + tri.Next(hz * 0.5) * 0.4);
        break;
      }
      case Instrument::WarmBass:
        s = lp.Process(sine.Next(hz) * 0.85 + tri.Next(hz) * 0.25);
        break;
      case Instrument::PulseBass: {
        lp.Set(180.0 + 1600.0 * std::exp(-t * 14.0), 1.1);
        s = lp2.Process(lp.Process(saws.Next(hz) * 0.7 + sub.Next(hz * 0.5) * 0.5));
        break;
      }
      case Instrument::Pluck: {
        lp.Set(900.0 + 3500.0 * std::exp(-t * 18.0), 0.7);
        s = lp.Process(tri.Next(hz) * 0.7 + sine.Next(hz * 2.0) * 0.25);
        break;
      }
      case Instrument::Bell: {
        static constexpr double kRatio[4] = {1.0, 2.01, 2.76, 5.4};
        static constexpr double kDecay[4] = {1.0, 2.2, 3.5, 7.0};
        // Higher partials start quieter and die faster, so the tone mellows as it rings.
        for (int p = 0; p < 4; ++p) s += partials[p].Next(hz * kRatio[p]) * std::exp(-t * kDecay[p]) / (p + 1.0);
        s *= std::fmin(t / 0.002, 1.0);
        break;
      }
      case Instrument::Lead: {
        // Vibrato of 0.4% (about 7 cents) at 5.2 Hz, eased in over 0.3 s so that short notes stay
        // steady.
        const double vib = 1.0 + 0.004 * std::sin(2.0 * kPi * 5.2 * t) * std::fmin(t / 0.3, 1.0);
        lp.Set(2400.0, 0.9);
        s = lp2.Process(lp.Process(squares.Next(hz * vib))) * 0.7;
        break;
      }
      case Instrument::Stab: {
        lp.Set(600.0 + 2600.0 * std::exp(-t * 12.0), 0.9);
        s = lp.Process(saws.Next(hz));
        break;
      }
      default: break;
    }
    out[start + i] += s * e * velocity;
  }
}

void RenderTrack(Buffer& out, const Track& track, double bpm, std::uint64_t seed) {
  const double beat = 60.0 / bpm;
  std::uint64_t k = seed;
  for (const Note& note : track.notes) {
    // Advanced for each note, so notes of one chord get different phases. Inserting a note reseeds
    // all the later ones in the track.
    k = k * 6364136223846793005ull + 1442695040888963407ull;
    RenderNote(out, note.beat * beat, note.length * beat, MidiToHz(note.pitch), note.velocity * track.gain,
               track.instrument, k);
  }
}

void AddChord(Track& track, double beat, double length, const std::vector<double>& pitches, double velocity) {
  for (double p : pitches) track.notes.push_back({beat, length, p, velocity});
}

}  // namespace synth
