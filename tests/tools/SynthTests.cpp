// The generated sounds: every clip the game names exists as a file the build wrote, is the
// same bytes as a fresh render, starts and ends silently (a loop's end meets its start), stays
// under -1 dBFS, is neither silent nor too loud, and the loops last 30..60 s. A listening reel
// of every clip is saved beside the screenshots for review.
#include "ClipCatalog.h"
#include "SoundEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using synth::Clip;

const std::vector<Clip>& Clips() {
  static const std::vector<Clip> clips = synth::AllClips();
  return clips;
}

const Clip* FindClip(const std::string& name) {
  for (const Clip& c : Clips())
    if (c.name == name) return &c;
  return nullptr;
}

// Decoded 16-bit samples, as the game will read them.
std::vector<double> Quantised(const Clip& clip) {
  const auto bytes = synth::EncodeWav(clip.samples);
  std::vector<double> out;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)) / 32768.0);
  return out;
}

double Db(double v) { return 20.0 * std::log10(std::fmax(v, 1e-9)); }

double Peak(const std::vector<double>& s) {
  double p = 0;
  for (double v : s) p = std::fmax(p, std::fabs(v));
  return p;
}

double Rms(const std::vector<double>& s) {
  double sum = 0;
  for (double v : s) sum += v * v;
  return s.empty() ? 0.0 : std::sqrt(sum / s.size());
}

// Largest step between neighbouring samples over a stretch: how steep the clip normally moves.
double TypicalStep(const std::vector<double>& s, std::size_t from, std::size_t count) {
  double m = 0;
  for (std::size_t i = from + 1; i < from + count && i < s.size(); ++i) m = std::fmax(m, std::fabs(s[i] - s[i - 1]));
  return m;
}

std::vector<std::string> NamedClips() {
  std::vector<std::string> names = synth::CoreClipNames();
  for (const auto& n : synth::CueClipNames()) names.push_back(n);
  for (const auto& t : synth::ThemeNames()) {
    names.push_back(synth::CollapseWarningName(t));
    names.push_back(synth::CollapseName(t));
  }
  names.push_back("Music/OrvelleMenuLoop");
  names.push_back("Music/OrvelleBattleLoop");
  return names;
}

TEST(SynthClips, EveryNamedClipIsRenderedAndWrittenByTheBuildAsTheSameBytes) {
  const std::vector<std::string> names = NamedClips();
  ASSERT_EQ(names.size(), 8u + 7u + 10u + 2u);
  EXPECT_EQ(Clips().size(), names.size());
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const Clip* clip = FindClip(name);
    ASSERT_NE(clip, nullptr);
    std::ifstream in(std::filesystem::path(ORVELLE_GENERATED_RESOURCES_DIR) / (name + ".wav"), std::ios::binary);
    ASSERT_TRUE(in) << "the build did not write it";
    const std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(onDisk == synth::EncodeWav(clip->samples)) << "another render gave other bytes";
  }
}

TEST(SynthClips, TheBuildListsExactlyTheRenderedClips) {
  std::vector<std::string> listed, rendered;
  std::string all = ORVELLE_SYNTH_CLIP_LIST;
  for (std::size_t at = 0; at <= all.size();) {
    const std::size_t comma = std::min(all.find(',', at), all.size());
    listed.push_back(all.substr(at, comma - at));
    at = comma + 1;
  }
  for (const Clip& c : Clips()) rendered.push_back(c.name);
  std::sort(listed.begin(), listed.end());
  std::sort(rendered.begin(), rendered.end());
  EXPECT_EQ(listed, rendered);
}

TEST(SynthClips, WavHeaderIsMono16Bit44100) {
  const auto bytes = synth::EncodeWav({0.0, 0.5, -0.5});
  ASSERT_EQ(bytes.size(), 44u + 6u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(bytes[22], 1);                               // channels
  EXPECT_EQ(bytes[24] | (bytes[25] << 8), 44100);       // sample rate
  EXPECT_EQ(bytes[34], 16);                              // bits
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
}

TEST(SynthClips, LevelsArePeakedUnderOneDbfsAndLoudEnough) {
  for (const Clip& clip : Clips()) {
    SCOPED_TRACE(clip.name);
    const auto s = Quantised(clip);
    const double peak = Db(Peak(s)), rms = Db(Rms(s));
    EXPECT_LT(peak, -1.0);
    EXPECT_GT(peak, -6.0) << "not silent";
    EXPECT_GT(rms, -30.0) << "too quiet";
    EXPECT_LT(rms, -6.0) << "too dense";
    std::printf("%-36s %6.2f s  peak %6.2f dBFS  rms %6.2f dBFS\n", clip.name.c_str(),
                s.size() / synth::kSampleRate, peak, rms);
  }
}

TEST(SynthClips, OneShotsStartAndEndAtSilence) {
  for (const Clip& clip : Clips()) {
    if (clip.loop) continue;
    SCOPED_TRACE(clip.name);
    const auto s = Quantised(clip);
    ASSERT_GT(s.size(), 4000u);
    EXPECT_LE(s.size() / synth::kSampleRate, 4.0);
    EXPECT_LT(std::fabs(s.front()), 1e-3);
    EXPECT_LT(std::fabs(s.back()), 1e-3);
    // The last 5 ms are already quiet: the sound died away rather than being cut.
    EXPECT_LT(Peak({s.end() - 220, s.end()}), 0.02);
    // The onset rises from silence over a few milliseconds rather than jumping in.
    EXPECT_LT(Peak({s.begin(), s.begin() + 8}), 0.05);
  }
}

TEST(SynthClips, LoopsLastHalfAMinuteAndTheJoinHasNoStep) {
  int loops = 0;
  for (const Clip& clip : Clips()) {
    if (!clip.loop) continue;
    ++loops;
    SCOPED_TRACE(clip.name);
    const auto s = Quantised(clip);
    const double seconds = s.size() / synth::kSampleRate;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    const double join = std::fabs(s.front() - s.back());
    // Around the join the wave moves no more than it does anywhere near it.
    const double nearby = std::fmax(TypicalStep(s, s.size() - 2000, 2000), TypicalStep(s, 0, 2000));
    EXPECT_LE(join, nearby * 1.05 + 1e-4) << "join " << join << " nearby " << nearby;
    // And the loudness carries on across it: last and first half second within 6 dB.
    const std::size_t half = static_cast<std::size_t>(synth::kSampleRate / 2);
    const double endRms = Rms({s.end() - half, s.end()}), startRms = Rms({s.begin(), s.begin() + half});
    EXPECT_LT(std::fabs(Db(endRms) - Db(startRms)), 6.0);
  }
  EXPECT_EQ(loops, 2);
}

TEST(SynthClips, WrappingATailAddsItOntoTheStart) {
  synth::Buffer b{1, 2, 3, 4, 5, 6, 7};
  synth::WrapTail(b, 3);
  EXPECT_EQ(b, (synth::Buffer{1 + 4 + 7, 2 + 5, 3 + 6}));
}

TEST(SynthClips, ListeningReelHoldsEveryClipAndIsSaved) {
  const auto reel = synth::ListeningReel(Clips());
  std::size_t total = 0;
  for (const Clip& c : Clips()) total += c.samples.size();
  EXPECT_GT(reel.size(), total);
  const auto path = std::filesystem::path(ORVELLE_SCREENSHOT_DIR).parent_path() / "listening-reel.wav";
  const auto bytes = synth::EncodeWav(reel);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(static_cast<bool>(out)) << path;
}

}  // namespace
