/*
 * Builds a whole WAV in memory, a 44-byte header followed by interleaved samples, and saves it as
 * a separate step. Every number wider than a byte goes through the two Put helpers, which write
 * the low byte first as RIFF demands, whatever the byte order of the host.
 */
#pragma once
// Writes small 16-bit PCM WAVs for the audio tests: a sine of `seconds` at `amplitude` (0..1).
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testwav {

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline std::vector<std::uint8_t> Sine(double seconds, double hz = 440.0, double amplitude = 0.3, int rate = 44100,
                                      int channels = 2) {
  // A fractional frame is dropped. Half a second at 44100 gives 22050 frames, and in stereo 88200
  // data bytes.
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t dataBytes = frames * channels * 2;
  std::vector<std::uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<std::uint16_t>(channels));
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate * channels * 2));
  Put16(out, static_cast<std::uint16_t>(channels * 2));
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double s = amplitude * std::sin(2.0 * 3.14159265358979 * hz * i / rate);
    // Scaling by 32767 rather than 32768 keeps amplitude 1 inside the 16-bit range on both sides.
    const auto v = static_cast<std::int16_t>(std::lround(s * 32767.0));
    // Each channel gets the same sample, so a left-right difference in a recorded mix comes from
    // panning, not from the clip.
    for (int c = 0; c < channels; ++c) Put16(out, static_cast<std::uint16_t>(v));
  }
  return out;
}

inline void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete when Save
  // returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testwav
