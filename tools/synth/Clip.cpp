/*
 * Prepares synthesised samples for output: Finish shapes and levels a clip, WrapTail folds an
 * overlong buffer back onto its start, and EncodeWav writes 16-bit mono WAV bytes. The bytes are
 * put together by hand, low byte first, so the result does not depend on the machine's byte order.
 */
#include "Clip.h"

#include <algorithm>
#include <cmath>

namespace synth {

void Finish(Clip& clip) {
  Buffer& s = clip.samples;
  if (s.empty()) return;
  // Loops skip the fades, which would leave a dip at the seam. Capping each fade at half the clip
  // keeps the two from overlapping.
  if (!clip.loop) {
    const std::size_t in = std::min(s.size() / 2, Samples(0.004));
    const std::size_t out = std::min(s.size() / 2, Samples(0.025));
    for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / in;
    for (std::size_t i = 0; i < out; ++i) {
      const double t = static_cast<double>(i) / out;
      // Counts back from the end with a squared curve: the last sample gets 0, the middle of the
      // fade 0.25.
      s[s.size() - 1 - i] *= t * t;
    }
    s.front() = 0.0;
    s.back() = 0.0;
  }
  // The peak is measured after the fades, so a peak they removed cannot hold the level down. A
  // silent clip is left alone.
  double peak = 0.0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  if (peak > 0.0) {
    const double gain = kTargetPeak / peak;
    for (double& v : s) v *= gain;
  }
}

void WrapTail(Buffer& buffer, std::size_t length) {
  if (buffer.size() <= length) {
    buffer.resize(length, 0.0);
    return;
  }
  // With length 4 and 10 samples, 4 to 7 are added to 0 to 3, then 8 and 9 to 0 and 1.
  for (std::size_t i = length; i < buffer.size(); ++i) buffer[(i - length) % length] += buffer[i];
  buffer.resize(length);
}

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

std::vector<std::uint8_t> EncodeWav(const Buffer& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<std::uint32_t>(kSampleRate));
  Put32(out, static_cast<std::uint32_t>(kSampleRate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (double v : samples) {
    const double clamped = std::clamp(v, -1.0, 1.0);
    // Scaling by 32767 keeps both signs in range: 1.0 gives 32767 and -1.0 gives -32767.
    const auto q = static_cast<std::int16_t>(std::lround(clamped * 32767.0));
    Put16(out, static_cast<std::uint16_t>(q));
  }
  return out;
}

std::uint64_t SeedFor(const std::string& name) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace synth
