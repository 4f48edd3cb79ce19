// Small DSP kit for the sound tool: band-limited oscillators, seeded noise, biquad filters,
// ADSR envelopes and a light Schroeder reverb. Everything is plain arithmetic on doubles with
// explicit state, so the same calls always give the same samples (no clocks, no global RNG).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

inline constexpr double kSampleRate = 44100.0;
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

// Deterministic white noise (xorshift64*), seeded per clip.
class Noise {
public:
  explicit Noise(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  // Uniform in -1..1.
  double Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t v = state_ * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(v >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
  // Uniform in 0..1.
  double Unit() { return 0.5 * (Next() + 1.0); }

private:
  std::uint64_t state_;
};

enum class Wave { Sine, Saw, Square, Triangle };

// PolyBLEP oscillator: saw and square lose the aliasing edge, the triangle is a leaky-integrated
// band-limited square. Frequency may change every sample (glides, vibrato).
class Oscillator {
public:
  explicit Oscillator(Wave wave, double phase = 0.0) : wave_(wave), phase_(phase) {}
  double Next(double frequency) {
    const double dt = std::fmin(std::fabs(frequency) / kSampleRate, 0.45);
    double out = 0.0;
    switch (wave_) {
      case Wave::Sine: out = std::sin(2.0 * kPi * phase_); break;
      case Wave::Saw: out = 2.0 * phase_ - 1.0 - Blep(phase_, dt); break;
      case Wave::Square:
      case Wave::Triangle: {
        out = (phase_ < 0.5 ? 1.0 : -1.0) + Blep(phase_, dt) - Blep(std::fmod(phase_ + 0.5, 1.0), dt);
        if (wave_ == Wave::Triangle) {
          tri_ = dt * out * 4.0 + (1.0 - 0.002) * tri_;
          out = tri_;
        }
        break;
      }
    }
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return out;
  }

private:
  static double Blep(double t, double dt) {
    if (dt <= 0.0) return 0.0;
    if (t < dt) {
      t /= dt;
      return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
      t = (t - 1.0) / dt;
      return t * t + t + t + 1.0;
    }
    return 0.0;
  }
  Wave wave_;
  double phase_;
  double tri_ = 0.0;
};

// Several detuned copies of one wave, spread evenly over +-cents, mixed to unit level.
class Unison {
public:
  Unison(Wave wave, int voices, double cents, Noise& phases) {
    for (int i = 0; i < voices; ++i) {
      const double spread = voices > 1 ? (2.0 * i / (voices - 1) - 1.0) : 0.0;
      oscs_.emplace_back(wave, phases.Unit());
      ratios_.push_back(std::pow(2.0, spread * cents / 1200.0));
    }
    norm_ = 1.0 / std::sqrt(static_cast<double>(voices > 0 ? voices : 1));
  }
  double Next(double frequency) {
    double sum = 0.0;
    for (std::size_t i = 0; i < oscs_.size(); ++i) sum += oscs_[i].Next(frequency * ratios_[i]);
    return sum * norm_;
  }

private:
  std::vector<Oscillator> oscs_;
  std::vector<double> ratios_;
  double norm_ = 1.0;
};

enum class FilterType { LowPass, HighPass, BandPass, Peak };

// RBJ-cookbook biquad; coefficients may be reset every sample for sweeps.
class Biquad {
public:
  Biquad(FilterType type, double frequency, double q, double gainDb = 0.0) : type_(type) {
    Set(frequency, q, gainDb);
  }
  void Set(double frequency, double q, double gainDb = 0.0) {
    const double f = std::fmin(std::fmax(frequency, 10.0), kSampleRate * 0.45);
    const double w = 2.0 * kPi * f / kSampleRate;
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type_) {
      case FilterType::LowPass:
        b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2; a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
        break;
      case FilterType::HighPass:
        b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2; a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
        break;
      case FilterType::BandPass:
        b0 = alpha; b1 = 0; b2 = -alpha; a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
        break;
      case FilterType::Peak: {
        const double a = std::pow(10.0, gainDb / 40.0);
        b0 = 1 + alpha * a; b1 = -2 * cw; b2 = 1 - alpha * a;
        a0 = 1 + alpha / a; a1 = -2 * cw; a2 = 1 - alpha / a;
        break;
      }
    }
    b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0; a1_ = a1 / a0; a2_ = a2 / a0;
  }
  double Process(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

private:
  FilterType type_;
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Linear-attack, exponential-ish decay/release ADSR evaluated at a time since note start.
// Attack and release never go under 2 ms, so no note starts or stops with a step.
struct Adsr {
  double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;
  double At(double t, double noteLength) const {
    const double a = std::fmax(attack, 0.002), r = std::fmax(release, 0.002);
    auto held = [&](double u) {
      if (u < a) return u / a;
      const double d = std::fmax(decay, 1e-4);
      return sustain + (1.0 - sustain) * std::exp(-(u - a) * 5.0 / d);
    };
    if (t < 0.0) return 0.0;
    if (t < noteLength) return held(t);
    const double level = held(noteLength);
    const double u = (t - noteLength) / r;
    if (u >= 1.0) return 0.0;
    const double c = std::cos(0.5 * kPi * u);
    return level * c * c;
  }
  double Length(double noteLength) const { return noteLength + std::fmax(release, 0.002); }
};

// Schroeder reverb: four damped parallel combs into two allpasses, mixed wet/dry.
class Reverb {
public:
  Reverb(double roomSize, double damping, double wet) : wet_(wet) {
    static constexpr std::array<int, 4> kComb{1557, 1617, 1491, 1422};
    static constexpr std::array<int, 2> kAllpass{225, 556};
    for (int i = 0; i < 4; ++i) combs_[i].line.assign(kComb[i], 0.0);
    for (int i = 0; i < 2; ++i) allpasses_[i].line.assign(kAllpass[i], 0.0);
    feedback_ = 0.7 + 0.28 * roomSize;
    damp_ = damping;
  }
  double Process(double x) {
    double sum = 0.0;
    for (auto& c : combs_) {
      const double out = c.line[c.pos];
      c.filter = out * (1.0 - damp_) + c.filter * damp_;
      c.line[c.pos] = x * 0.25 + c.filter * feedback_;
      if (++c.pos >= c.line.size()) c.pos = 0;
      sum += out;
    }
    for (auto& a : allpasses_) {
      const double buffered = a.line[a.pos];
      const double out = buffered - sum * 0.5;
      a.line[a.pos] = sum + buffered * 0.5;
      if (++a.pos >= a.line.size()) a.pos = 0;
      sum = out;
    }
    return x * (1.0 - wet_ * 0.5) + sum * wet_;
  }
  void Apply(Buffer& buffer) {
    for (double& s : buffer) s = Process(s);
  }

private:
  struct Line {
    std::vector<double> line;
    std::size_t pos = 0;
    double filter = 0.0;
  };
  std::array<Line, 4> combs_;
  std::array<Line, 2> allpasses_;
  double feedback_ = 0.8, damp_ = 0.3, wet_ = 0.2;
};

inline double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
inline std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kSampleRate)); }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
// Exponential sweep from a to b (both > 0) over t in 0..1.
inline double Sweep(double a, double b, double t) { return a * std::pow(b / a, std::fmin(std::fmax(t, 0.0), 1.0)); }

}  // namespace synth
