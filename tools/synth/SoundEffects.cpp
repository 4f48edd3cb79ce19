/*
 * Synthesises the one-shot clips from layered oscillators and filtered noise. Each recipe builds a
 * dry buffer with Render, often summing several with Mix, and passes it through WithReverb; Hit
 * and Swell supply the volume shapes. SoundEffects walks Catalogue, gives each recipe a Noise
 * seeded from its clip name and finishes the result. Recipes share no state with each other, but
 * within one the order of noise draws decides the sound, so swapping statements that draw changes
 * the samples. The name functions at the end must agree with Catalogue.
 */
#include "SoundEffects.h"

#include <cmath>
#include <functional>

namespace synth {
namespace {

using Voice = std::function<double(double t)>;

// Noise kept only where a second draw passes `keep`, else scaled by `floor`: crackle and debris.
// Two statements, so the draw order never depends on the compiler.
double Sparse(Noise& n, double keep, double floor) {
  // Both draws happen on each call, kept or not, so changing `keep` does not shift the noise that
  // later layers receive.
  const double v = n.Next();
  // With keep 0.93 and floor 0.1, about 7% of samples pass at full level and the rest at a tenth.
  return n.Unit() > keep ? v : v * floor;
}

// Renders `seconds` of a per-sample function of time.
Buffer Render(double seconds, const Voice& voice) {
  // The voice is called once per sample in rising time. Voices rely on that, because the
  // oscillators and filters they capture by reference move on one step per call.
  Buffer out(Samples(seconds));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = voice(static_cast<double>(i) / kSampleRate);
  return out;
}

// Attack then exponential decay (seconds to fall by 60 dB).
double Hit(double t, double attack, double decay60) {
  // Negative time gives silence, so a caller can delay a layer by passing, say, t - 0.15.
  if (t < 0.0) return 0.0;
  const double a = t < attack ? t / attack : 1.0;
  // 6.9 is about ln 1000, and 60 dB is a factor of 1000. With attack 0.002 and decay60 0.45, the
  // level at t = 0.452 is about 0.001.
  return a * std::exp(-6.9 * std::fmax(t - attack, 0.0) / decay60);
}

// Raised-cosine swell that rises over `rise` and falls to zero at `length`.
double Swell(double t, double rise, double length) {
  // Returning early at `length` also keeps the division below away from zero when `rise` equals
  // `length`.
  if (t <= 0.0 || t >= length) return 0.0;
  if (t < rise) return 0.5 - 0.5 * std::cos(kPi * t / rise);
  // Both halves equal 1 at t = rise, so the curve has no jump at its peak.
  return 0.5 + 0.5 * std::cos(kPi * (t - rise) / (length - rise));
}

// Sums `add` into `into` from the offset on, lengthening `into` with silence when needed, so
// layers can overlap or start late. The offset must not be negative.
void Mix(Buffer& into, const Buffer& add, double gain, double offsetSeconds = 0.0) {
  const std::size_t off = Samples(offsetSeconds);
  if (into.size() < off + add.size()) into.resize(off + add.size(), 0.0);
  for (std::size_t i = 0; i < add.size(); ++i) into[off + i] += add[i] * gain;
}

// `dry` is a copy, lengthened with silence before the reverb runs. Without that room the echoes
// would be cut off where the dry sound ends.
Buffer WithReverb(Buffer dry, double tailSeconds, double room, double wet) {
  dry.resize(dry.size() + Samples(tailSeconds), 0.0);
  Reverb reverb(room, 0.45, wet);
  reverb.Apply(dry);
  return dry;
}

// --- fire: the fire orb -------------------------------------------------------------------
Buffer ForceOrbCast(Noise& n) {
  // These cutoffs are only starting values: both filters are retuned on each sample before they
  // process anything. The saws draw their three phases from `n` before the first noise sample.
  Biquad bp(FilterType::BandPass, 800, 1.2), lp(FilterType::LowPass, 900, 0.8);
  Unison saw(Wave::Saw, 3, 14.0, n);
  return WithReverb(Render(0.38, [&](double t) {
    const double u = t / 0.38;
    bp.Set(Sweep(500, 3200, u), 1.4);
    lp.Set(Sweep(400, 2200, u), 0.9);
    // The noise band climbs from 500 to 3200 Hz while its level peaks at 0.12 s and is back to
    // zero as the dry part ends.
    const double whoosh = bp.Process(n.Next()) * Swell(t, 0.12, 0.38) * 1.6;
    const double body = lp.Process(saw.Next(Sweep(110, 220, u))) * Hit(t, 0.01, 0.35) * 0.5;
    return whoosh + body;
  }), 0.4, 0.3, 0.18);
}

// Four layers with their own decays: a noise burst, a sine boom, sparse crackle and a saw growl.
// The burst and the crackle both draw from `n`, in that order on each sample.
Buffer ForceOrbHit(Noise& n) {
  Biquad lp(FilterType::LowPass, 4000, 0.7), crackle(FilterType::HighPass, 3000, 0.7);
  Oscillator thump(Wave::Sine);
  Unison saw(Wave::Saw, 3, 18.0, n);
  Biquad sawLp(FilterType::LowPass, 600, 0.8);
  return WithReverb(Render(0.55, [&](double t) {
    // Sweep clamps its position, so the cutoff reaches 300 Hz at 0.4 s and stays there for the
    // rest of the 0.55 s.
    lp.Set(Sweep(5000, 300, t / 0.4), 0.8);
    const double burst = lp.Process(n.Next()) * Hit(t, 0.002, 0.45);
    // The pitch falls from 135 Hz towards 45 Hz, most of the way within the first 0.1 s.
    const double boom = thump.Next(45 + 90 * std::exp(-t * 25)) * Hit(t, 0.002, 0.35) * 0.9;
    const double fizz = crackle.Process(Sparse(n, 0.93, 0.1)) * Hit(t, 0.005, 0.3) * 0.5;
    const double growl = sawLp.Process(saw.Next(Sweep(160, 70, t / 0.5))) * Hit(t, 0.004, 0.4) * 0.35;
    return burst + boom + fizz + growl;
  }), 0.5, 0.4, 0.15);
}

// --- force: repulse -----------------------------------------------------------------------
Buffer Repulse(Noise& n) {
  Oscillator sub(Wave::Sine), sub2(Wave::Triangle);
  Biquad air(FilterType::BandPass, 2000, 0.9), low(FilterType::LowPass, 300, 0.7);
  return WithReverb(Render(0.75, [&](double t) {
    const double u = t / 0.75;
    air.Set(Sweep(3500, 500, u), 1.0);
    // Since u * 1.5 is clamped at 1, the sub reaches 40 Hz after 0.5 s and holds it, while the
    // triangle above it keeps falling to the end.
    const double boom = (sub.Next(Sweep(120, 40, u * 1.5)) + 0.3 * low.Process(sub2.Next(Sweep(240, 80, u)))) *
                        Hit(t, 0.006, 0.6);
    const double gust = air.Process(n.Next()) * Swell(t, 0.05, 0.75) * 1.3;
    return boom * 0.9 + gust;
  }), 0.6, 0.5, 0.22);
}

// --- arcane: blink ------------------------------------------------------------------------
Buffer Blink(Noise& n) {
  Unison glass(Wave::Sine, 4, 11.0, n);
  Oscillator fifth(Wave::Triangle);
  Biquad sparkle(FilterType::BandPass, 7000, 3.0), triLp(FilterType::LowPass, 3000, 0.7);
  return WithReverb(Render(0.42, [&](double t) {
    const double u = t / 0.42;
    // The glide arrives at 2000 Hz after 0.35 s and holds. The triangle follows at 1.5 times this
    // frequency, a fifth above.
    const double f = Sweep(600, 2000, u * 1.2);
    const double tone = (glass.Next(f) + 0.3 * triLp.Process(fifth.Next(f * 1.5))) * Swell(t, 0.05, 0.42) * 0.7;
    sparkle.Set(Sweep(5000, 9000, u), 4.0);
    const double dust = sparkle.Process(n.Next()) * Swell(t, 0.1, 0.42) * 2.0;
    return tone + dust;
  }), 0.9, 0.75, 0.35);
}

// --- elimination: a falling minor chord through a closing filter, over a soft crash -------
Buffer Elimination(Noise& n) {
  // Each stack draws three phases in turn, so the chord's voices do not start aligned.
  Unison a(Wave::Saw, 3, 12.0, n), b(Wave::Saw, 3, 12.0, n), c(Wave::Saw, 3, 12.0, n);
  Biquad lp(FilterType::LowPass, 3000, 1.0), crash(FilterType::LowPass, 6000, 0.7);
  Oscillator thud(Wave::Sine);
  return WithReverb(Render(1.6, [&](double t) {
    const double u = t / 1.6;
    // Falls by 1.2 octaves over the clip, ending at about 0.435 of the starting pitch. The three
    // chord voices share it, so the intervals between them hold.
    const double drop = std::pow(2.0, -u * 1.2);
    lp.Set(Sweep(3500, 250, u), 1.3);
    // 0.9439 is about one semitone down, so the top voice sounds as note 63 rather than 64, and
    // 57, 60, 63 are two stacked minor thirds.
    const double chord = lp.Process(a.Next(MidiToHz(57) * drop) + b.Next(MidiToHz(60) * drop) +
                                    c.Next(MidiToHz(64) * drop * 0.9439)) * Hit(t, 0.01, 1.6) * 0.5;
    crash.Set(Sweep(7000, 800, u), 0.7);
    const double noise = crash.Process(n.Next()) * Hit(t, 0.003, 0.9) * 0.6;
    const double body = thud.Next(55 + 60 * std::exp(-t * 18)) * Hit(t, 0.003, 0.5) * 0.8;
    return chord + noise + body;
  }), 1.0, 0.8, 0.3);
}

// --- rewards: bells and fanfares ----------------------------------------------------------
double BellTone(double t, double hz, std::vector<Oscillator>& partials) {
  // `partials` needs at least four oscillators. The caller owns them, because their phases must
  // last from one sample to the next. The fundamental rings longest, so the tone darkens as it
  // fades.
  static constexpr double kRatio[4] = {1.0, 2.0, 3.01, 4.17};
  static constexpr double kDecay[4] = {0.9, 0.55, 0.35, 0.2};
  double s = 0;
  for (int p = 0; p < 4; ++p) s += partials[p].Next(hz * kRatio[p]) * Hit(t, 0.002, kDecay[p]) / (1.0 + p * 1.2);
  return s;
}

// Starts one bell note every `gap` seconds and lets each ring for `ring` seconds, so neighbours
// overlap. Four notes at 0.07 with a 0.7 ring last 3 * 0.07 + 0.7 = 0.91 s. An empty note list
// gives an empty buffer.
Buffer Arpeggio(const std::vector<double>& notes, double gap, double ring, Noise& n) {
  Buffer out;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // One phase is drawn per note and shared by its four partials. Hit starts at zero, so a
    // non-zero phase causes no step.
    std::vector<Oscillator> partials(4, Oscillator(Wave::Sine, n.Unit()));
    const double hz = MidiToHz(notes[i]);
    Mix(out, Render(ring, [&](double t) { return BellTone(t, hz, partials); }), 0.6, i * gap);
  }
  return out;
}

// C, E, G and the C above. The dry part is 0.91 s, and the reverb tail brings it to 1.71 s.
Buffer UpgradeSelected(Noise& n) {
  return WithReverb(Arpeggio({72, 76, 79, 84}, 0.07, 0.7, n), 0.8, 0.7, 0.3);
}

// Brass-like swell chord: detuned saws with a filter that opens with the swell.
Buffer BrassChord(const std::vector<double>& notes, double seconds, Noise& n) {
  // One detuned stack per note. `notes` must not be empty, since its size is a divisor below.
  std::vector<Unison> voices;
  for (std::size_t i = 0; i < notes.size(); ++i) voices.emplace_back(Wave::Saw, 3, 10.0, n);
  Biquad lp(FilterType::LowPass, 1000, 0.8);
  return Render(seconds, [&](double t) {
    const double env = Swell(t, 0.05, seconds);
    lp.Set(600 + 2600 * env, 0.9);
    double s = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) s += voices[i].Next(MidiToHz(notes[i]));
    // The level follows the same swell that opens the filter from 600 to 3200 Hz. Dividing by the
    // root of the note count keeps a four-note chord from being much louder than a three-note one.
    return lp.Process(s) * env / std::sqrt(static_cast<double>(notes.size()));
  });
}

// Three bells step up every 0.11 s, and the brass enters at 0.33 s, where a fourth bell would have
// come.
Buffer RoundWin(Noise& n) {
  Buffer out = Arpeggio({67, 72, 76}, 0.11, 0.6, n);
  Mix(out, BrassChord({60, 64, 67, 72}, 1.1, n), 0.45, 0.33);
  return WithReverb(out, 0.8, 0.7, 0.28);
}

Buffer MatchWin(Noise& n) {
  Buffer out;
  // `chords`, `at` and `len` are read by the same index and must stay the same length. Chords
  // start 0.42 s apart and the first three last 0.5 s, so each swell overlaps the next.
  const std::vector<std::vector<double>> chords{{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67, 72}};
  const std::vector<double> at{0.0, 0.42, 0.84, 1.26};
  const std::vector<double> len{0.5, 0.5, 0.5, 1.7};
  for (std::size_t i = 0; i < chords.size(); ++i) {
    Mix(out, BrassChord(chords[i], len[i], n), 0.5, at[i]);
    // A bell doubles the top note an octave up. It takes the last entry, so each chord must be
    // written from low to high.
    Mix(out, Arpeggio({chords[i].back() + 12.0}, 0.0, 0.8, n), 0.35, at[i]);
  }
  Biquad hp(FilterType::HighPass, 6000, 0.7);
  // A high noise wash starts with the final chord at 1.26 s and ends before that chord does.
  Mix(out, Render(1.5, [&](double t) { return hp.Process(n.Next()) * Hit(t, 0.002, 1.4) * 0.25; }), 1.0, 1.26);
  return WithReverb(out, 1.0, 0.8, 0.3);
}

// --- the later spells' cues ---------------------------------------------------------------
Buffer Shield(Noise& n) {  // ward: a shimmering major chord of sines with tremolo
  std::vector<Unison> v;
  for (int i = 0; i < 3; ++i) v.emplace_back(Wave::Sine, 3, 8.0, n);
  Biquad hiss(FilterType::BandPass, 4500, 2.0);
  return WithReverb(Render(0.9, [&](double t) {
    // Swings between 0.6 and 1.0, nine times a second.
    const double trem = 0.8 + 0.2 * std::sin(2 * kPi * 9 * t);
    const double chord = (v[0].Next(MidiToHz(69)) + v[1].Next(MidiToHz(73)) + 0.7 * v[2].Next(MidiToHz(76))) * trem;
    // The hiss swell ends at 0.6 s, leaving the chord alone for the last 0.3 s.
    return chord * Swell(t, 0.08, 0.9) * 0.5 + hiss.Process(n.Next()) * Swell(t, 0.05, 0.6) * 0.8;
  }), 0.8, 0.8, 0.3);
}

// The stretched frequency ratios are not whole multiples, which makes the ring metallic. Upper
// partials fade sooner (0.4, 0.2, 0.13 and 0.1 s), and a 40 ms noise click marks the strike.
Buffer Block(Noise& n) {  // ward struck: a metallic clank
  std::vector<Oscillator> p(4, Oscillator(Wave::Sine));
  Biquad click(FilterType::BandPass, 3500, 1.5);
  return WithReverb(Render(0.45, [&](double t) {
    static constexpr double kRatio[4] = {1.0, 2.76, 5.4, 8.93};
    double s = 0;
    for (int i = 0; i < 4; ++i) s += p[i].Next(520 * kRatio[i]) * Hit(t, 0.001, 0.4 / (1 + i)) / (1 + i);
    return s * 0.6 + click.Process(n.Next()) * Hit(t, 0.001, 0.04) * 1.5;
  }), 0.4, 0.5, 0.2);
}

Buffer Shock(Noise& n) {  // lightning: buzz plus gated crackle
  Unison buzz(Wave::Square, 2, 25.0, n);
  Biquad buzzLp(FilterType::LowPass, 1800, 1.0), crack(FilterType::BandPass, 5000, 0.8);
  // Held outside the voice so that a spark carries on into the following samples.
  double gate = 0.0;
  return WithReverb(Render(0.6, [&](double t) {
    // A 0.4% chance per sample gives about 176 sparks a second. Each one then halves roughly every
    // 200 samples, or 4.5 ms.
    if (n.Unit() > 0.996) gate = 1.0;
    gate *= 0.9965;
    const double b = buzzLp.Process(buzz.Next(110 + 30 * std::sin(2 * kPi * 13 * t))) * Hit(t, 0.005, 0.55) * 0.45;
    // The 0.15 keeps a faint crackle going between sparks.
    const double c = crack.Process(n.Next()) * (0.15 + gate) * Hit(t, 0.002, 0.5) * 1.4;
    return b + c;
  }), 0.4, 0.4, 0.18);
}

Buffer Rewind(Noise& n) {  // time: a swell that rises like reversed reverb, then falls away
  Unison tone(Wave::Triangle, 3, 15.0, n);
  Biquad lp(FilterType::LowPass, 1000, 0.8), air(FilterType::BandPass, 2500, 1.0);
  return WithReverb(Render(0.9, [&](double t) {
    const double u = t / 0.9;
    // Climbs slowly at first, peaks at 0.72 s, then falls along a quarter cosine to zero at the
    // end. Both pieces equal 1 where they meet.
    const double rise = u < 0.8 ? std::pow(u / 0.8, 2.5) : std::cos(0.5 * kPi * (u - 0.8) / 0.2);
    lp.Set(Sweep(400, 3500, u), 0.9);
    air.Set(Sweep(800, 5000, u), 1.2);
    // The tone slides down from 900 to 300 Hz while both filters sweep up.
    return (lp.Process(tone.Next(Sweep(900, 300, u))) * 0.6 + air.Process(n.Next()) * 0.9) * rise;
  }), 0.6, 0.7, 0.25);
}

Buffer SplitterSplit(Noise& n) {  // arcane shard: two glassy tones pulling apart
  Oscillator a(Wave::Triangle), b(Wave::Triangle);
  Biquad lpA(FilterType::LowPass, 4000, 0.7), lpB(FilterType::LowPass, 4000, 0.7), tick(FilterType::HighPass, 5000, 0.7);
  return WithReverb(Render(0.45, [&](double t) {
    const double u = t / 0.45;
    // 1400 Hz and 580 Hz each lie about 7.6 semitones from 900 Hz, so the two tones part by equal
    // steps in pitch.
    const double tones = (lpA.Process(a.Next(Sweep(900, 1400, u))) + lpB.Process(b.Next(Sweep(900, 580, u)))) *
                         Hit(t, 0.003, 0.45) * 0.5;
    return tones + tick.Process(n.Next()) * Hit(t, 0.001, 0.03) * 1.2;
  }), 0.5, 0.6, 0.25);
}

Buffer MeteorWarning(Noise& n) {  // a pulsing falling whistle over a low rumble
  Oscillator whistle(Wave::Sine);
  Biquad rumble(FilterType::LowPass, 160, 0.9), air(FilterType::BandPass, 1200, 2.0);
  return WithReverb(Render(1.4, [&](double t) {
    const double u = t / 1.4;
    const double f = Sweep(1500, 500, u);
    const double pulse = 0.65 + 0.35 * std::sin(2 * kPi * 6 * t);
    // The noise band is tuned to the whistle on each sample, so the breath falls along with the
    // tone.
    air.Set(f, 3.0);
    const double w = (whistle.Next(f) * 0.45 + air.Process(n.Next()) * 0.6) * pulse;
    // The whistle peaks at 0.3 s and the rumble at 0.9 s, so the weight moves downwards. The
    // rumble draws its own noise after the whistle's.
    return w * Swell(t, 0.3, 1.4) + rumble.Process(n.Next()) * Swell(t, 0.9, 1.4) * 2.0;
  }), 0.5, 0.6, 0.2);
}

Buffer MeteorImpact(Noise& n) {  // a big boom with debris
  Oscillator boom(Wave::Sine);
  Biquad body(FilterType::LowPass, 2000, 0.7), debris(FilterType::BandPass, 2500, 1.5);
  return WithReverb(Render(2.2, [&](double t) {
    body.Set(Sweep(3000, 120, t / 1.2), 0.8);
    const double b = boom.Next(30 + 70 * std::exp(-t * 10)) * Hit(t, 0.003, 1.4);
    const double roar = body.Process(n.Next()) * Hit(t, 0.002, 1.8) * 1.2;
    // Debris is silent for the first 0.15 s, though its noise is drawn from the start. With keep
    // 0.985 and floor 0, about 660 grains a second get through.
    const double bits = debris.Process(Sparse(n, 0.985, 0.0)) * Hit(t - 0.15, 0.05, 1.5) * 4.0;
    return b + roar + bits;
  }), 1.0, 0.8, 0.25);
}

// --- void themes: collapse warning and collapse -------------------------------------------
Buffer StoneRumble(Noise& n, double seconds, double cutoff) {
  // Dry rumble shared by four of the collapse recipes, which add their own reverb. A lower
  // `cutoff` sounds deeper and more distant.
  Biquad lp(FilterType::LowPass, cutoff, 0.9), lp2(FilterType::LowPass, cutoff, 0.7), debris(FilterType::BandPass, 1800, 2.0);
  Oscillator thud(Wave::Sine);
  return Render(seconds, [&](double t) {
    // Two low-passes in series cut the hiss more steeply than one; the factor 3.0 makes up for
    // lost level. The decay equals `seconds`, so the buffer ends about 60 dB down.
    const double r = lp2.Process(lp.Process(n.Next())) * Hit(t, 0.02, seconds) * 3.0;
    const double d = debris.Process(Sparse(n, 0.992, 0.0)) * Hit(t - 0.1, 0.05, seconds) * 5.0;
    return r + d + thud.Next(40 + 40 * std::exp(-t * 12)) * Hit(t, 0.004, 0.7) * 0.8;
  });
}

Buffer OrvelleWarning(Noise& n) {  // two tolls of a stone bell
  Buffer out;
  for (int i = 0; i < 2; ++i) {
    std::vector<Oscillator> partials(4, Oscillator(Wave::Sine, n.Unit()));
    // The second toll is five semitones lower and starts at 0.4 s, while the first is still
    // ringing. Its voice is used up within Render, so capturing `partials` and `i` by reference is
    // enough.
    Mix(out, Render(0.9, [&](double t) { return BellTone(t, MidiToHz(i == 0 ? 62 : 57), partials); }), 0.7, i * 0.4);
  }
  return WithReverb(out, 0.8, 0.8, 0.3);
}
Buffer OrvelleCollapse(Noise& n) { return WithReverb(StoneRumble(n, 1.8, 300), 0.6, 0.7, 0.2); }

Buffer LavaWarning(Noise& n) {  // bubbling over a low growl
  Unison growl(Wave::Saw, 3, 20.0, n);
  Biquad lp(FilterType::LowPass, 250, 1.2);
  Buffer out = Render(1.3, [&](double t) { return lp.Process(growl.Next(55)) * Swell(t, 0.4, 1.3) * 0.8; });
  for (int i = 0; i < 9; ++i) {
    Oscillator blip(Wave::Sine);
    // Each bubble starts between 180 and 440 Hz and rises to a little over twice that in its 0.09
    // s.
    const double f0 = 180 + 260 * n.Unit();
    // Bubbles come 0.12 s apart plus up to 0.04 s of random delay. The last ends by about 1.17 s,
    // inside the 1.3 s growl.
    Mix(out, Render(0.09, [&](double t) { return blip.Next(f0 * (1 + t * 14)) * Hit(t, 0.004, 0.08); }), 0.45,
        0.08 + i * 0.12 + 0.04 * n.Unit());
  }
  return WithReverb(out, 0.5, 0.6, 0.2);
}
// The hiss runs from 0.1 to 1.7 s, so it sits within the 1.8 s rumble and does not lengthen the
// clip.
Buffer LavaCollapse(Noise& n) {  // a roar and a long hiss
  Buffer out = StoneRumble(n, 1.8, 500);
  Biquad hiss(FilterType::HighPass, 4500, 0.7);
  Mix(out, Render(1.6, [&](double t) { return hiss.Process(n.Next()) * Swell(t, 0.25, 1.6) * 0.45; }), 1.0, 0.1);
  return WithReverb(out, 0.5, 0.6, 0.2);
}

Buffer PoisonWarning(Noise& n) {  // a sour wobbling second and a gurgle
  Unison a(Wave::Square, 2, 8.0, n), b(Wave::Square, 2, 8.0, n);
  Biquad lp(FilterType::LowPass, 900, 1.5), gurgle(FilterType::BandPass, 400, 4.0);
  return WithReverb(Render(1.3, [&](double t) {
    // The cutoff swings between 200 and 1200 Hz three times a second; the gurgle band below moves
    // at its own 7.3 Hz, so the two wobbles drift against each other.
    lp.Set(700 + 500 * std::sin(2 * kPi * 3 * t), 2.0);
    gurgle.Set(300 + 250 * std::sin(2 * kPi * 7.3 * t), 5.0);
    // Notes 58 and 59 are a semitone apart, about 233 and 247 Hz, and beat roughly 14 times a
    // second.
    const double sour = lp.Process(a.Next(MidiToHz(58)) + b.Next(MidiToHz(59))) * 0.35;
    return (sour + gurgle.Process(n.Next()) * 1.5) * Swell(t, 0.2, 1.3);
  }), 0.5, 0.6, 0.22);
}
Buffer PoisonCollapse(Noise& n) {  // a sizzle and a sliding, sinking tone
  Unison slide(Wave::Saw, 3, 16.0, n);
  Biquad lp(FilterType::LowPass, 800, 1.0), sizzle(FilterType::HighPass, 3000, 0.7);
  Buffer out = Render(1.7, [&](double t) {
    const double u = t / 1.7;
    const double s = lp.Process(slide.Next(Sweep(220, 50, u))) * Hit(t, 0.01, 1.6) * 0.6;
    // About 40% of the samples pass at full level and the rest at 0.3, giving a rough sizzle
    // rather than separate pops.
    return s + sizzle.Process(Sparse(n, 0.6, 0.3)) * Swell(t, 0.1, 1.5) * 0.5;
  });
  // Mixed in at half level after the voice above has drawn all its noise. At 1.2 s it ends before
  // the 1.7 s slide.
  Mix(out, StoneRumble(n, 1.2, 250), 0.5);
  return WithReverb(out, 0.5, 0.6, 0.2);
}

Buffer VacuumWarning(Noise& n) {  // air drawn inwards over a sub swell
  Biquad air(FilterType::BandPass, 1000, 1.5);
  Oscillator sub(Wave::Sine);
  return WithReverb(Render(1.3, [&](double t) {
    const double u = t / 1.3;
    air.Set(Sweep(400, 4000, u), 2.0);
    // The air takes 1.0 s to swell and 0.3 s to vanish, which makes it sound pulled in. Band and
    // sub both rise in pitch meanwhile.
    return air.Process(n.Next()) * Swell(t, 1.0, 1.3) * 1.6 + sub.Next(Sweep(40, 70, u)) * Swell(t, 0.8, 1.3) * 0.6;
  }), 0.9, 0.8, 0.35);
}
Buffer VacuumCollapse(Noise& n) {  // a suck and a deep drop
  Biquad air(FilterType::HighPass, 2000, 0.8);
  Oscillator sub(Wave::Sine);
  return WithReverb(Render(1.6, [&](double t) {
    const double u = t / 1.6;
    air.Set(Sweep(6000, 300, u), 0.8);
    // The high-pass cutoff falls from 6000 to 300 Hz, so the noise gains body as it goes, and it
    // is gone by 1.2 s while the sub sinks on to 28 Hz.
    return air.Process(n.Next()) * Swell(t, 0.15, 1.2) * 0.8 + sub.Next(Sweep(90, 28, u)) * Hit(t, 0.02, 1.5) * 0.9;
  }), 1.0, 0.8, 0.35);
}

Buffer StormWarning(Noise& n) {  // distant thunder under wind
  Biquad wind(FilterType::BandPass, 600, 2.5), thunder(FilterType::LowPass, 200, 0.8);
  return WithReverb(Render(1.4, [&](double t) {
    // The wind band drifts between 200 and 800 Hz, a little under once a second.
    wind.Set(500 + 300 * std::sin(2 * kPi * 0.9 * t), 3.0);
    // Drawn before the wind's noise. The 4.3 Hz wobble takes the level between 0.2 and 1.0, so the
    // thunder rolls.
    const double roll = thunder.Process(n.Next()) * (0.6 + 0.4 * std::sin(2 * kPi * 4.3 * t)) * Swell(t, 0.4, 1.4);
    return wind.Process(n.Next()) * Swell(t, 0.6, 1.4) * 1.2 + roll * 3.0;
  }), 0.8, 0.8, 0.3);
}
Buffer StormCollapse(Noise& n) {  // a thunder crack and its roll
  Biquad crack(FilterType::HighPass, 1500, 0.7);
  Buffer out = Render(0.4, [&](double t) { return crack.Process(n.Next()) * Hit(t, 0.001, 0.3) * 1.1; });
  // The rumble follows the crack by 30 ms and outlasts it, setting the dry length at 1.83 s.
  Mix(out, StoneRumble(n, 1.8, 220), 0.9, 0.03);
  return WithReverb(out, 1.0, 0.8, 0.3);
}

using Maker = Buffer (*)(Noise&);
// The name is both the file path under the output folder and the source of the noise seed, so
// renaming a clip also changes how it sounds.
struct Entry {
  std::string name;
  Maker make;
};

// The order here is the order of the finished clips. It does not affect their sound, since each
// entry gets its own generator.
std::vector<Entry> Catalogue() {
  return {
      {"Sfx/ForceOrbCast", ForceOrbCast},
      {"Sfx/ForceOrbHit", ForceOrbHit},
      {"Sfx/Repulse", Repulse},
      {"Sfx/Blink", Blink},
      {"Sfx/Elimination", Elimination},
      {"Sfx/UpgradeSelected", UpgradeSelected},
      {"Sfx/RoundWin", RoundWin},
      {"Sfx/MatchWin", MatchWin},
      {"PresentationAudio/Shield", Shield},
      {"PresentationAudio/Block", Block},
      {"PresentationAudio/Shock", Shock},
      {"PresentationAudio/Rewind", Rewind},
      {"PresentationAudio/SplitterSplit", SplitterSplit},
      {"PresentationAudio/MeteorWarning", MeteorWarning},
      {"PresentationAudio/MeteorImpact", MeteorImpact},
      {CollapseWarningName("Orvelle"), OrvelleWarning},
      {CollapseName("Orvelle"), OrvelleCollapse},
      {CollapseWarningName("Lava"), LavaWarning},
      {CollapseName("Lava"), LavaCollapse},
      {CollapseWarningName("Poison"), PoisonWarning},
      {CollapseName("Poison"), PoisonCollapse},
      {CollapseWarningName("Vacuum"), VacuumWarning},
      {CollapseName("Vacuum"), VacuumCollapse},
      {CollapseWarningName("Storm"), StormWarning},
      {CollapseName("Storm"), StormCollapse},
  };
}

}  // namespace

std::vector<Clip> SoundEffects() {
  std::vector<Clip> clips;
  for (const Entry& e : Catalogue()) {
    // Made afresh for each entry, so adding, removing or editing one recipe leaves the samples of
    // the others as they were.
    Noise noise(SeedFor(e.name));
    Clip clip{e.name, e.make(noise), false};
    Finish(clip);
    clips.push_back(std::move(clip));
  }
  return clips;
}

// These repeat the first eight Catalogue names by hand; a change in one place must be made in the
// other.
std::vector<std::string> CoreClipNames() {
  return {"Sfx/ForceOrbCast", "Sfx/ForceOrbHit",       "Sfx/Repulse",  "Sfx/Blink",
          "Sfx/Elimination",  "Sfx/UpgradeSelected", "Sfx/RoundWin", "Sfx/MatchWin"};
}

// The same rule holds here for the seven entries after those.
std::vector<std::string> CueClipNames() {
  return {"PresentationAudio/Shield",        "PresentationAudio/Block",         "PresentationAudio/Shock",
          "PresentationAudio/Rewind",        "PresentationAudio/SplitterSplit", "PresentationAudio/MeteorWarning",
          "PresentationAudio/MeteorImpact"};
}

// Each theme needs two Catalogue entries, a warning and a collapse, named by the two functions
// below. "Lava" gives "Arena/LavaCollapseWarning" and "Arena/LavaCollapse".
std::vector<std::string> ThemeNames() { return {"Orvelle", "Lava", "Poison", "Vacuum", "Storm"}; }
std::string CollapseWarningName(const std::string& theme) { return "Arena/" + theme + "CollapseWarning"; }
std::string CollapseName(const std::string& theme) { return "Arena/" + theme + "Collapse"; }

}  // namespace synth
