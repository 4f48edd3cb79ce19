#pragma once
// A WAV clip by resource name: "Music/OrvelleMenuLoop" is Music/OrvelleMenuLoop.wav in the
// generated resource folder (when one is set and holds it) or in the resources folder. A clip
// that is missing, truncated (a chunk that runs past the end of the file included), not a WAV or
// holds no sample is refused: Load returns null and
// logs one error naming it. Clips, refused ones included, are cached per world.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
 public:
  const std::string& Name() const { return name_; }
  double Length() const { return length_; }
  int SampleRate() const { return rate_; }
  int Channels() const { return channels_; }
  // The file's bytes (backends decode them to their own format).
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  static std::shared_ptr<const AudioClip> Load(std::string_view name);
  // Parses a WAV in memory; null with `error` set when it is refused.
  static std::shared_ptr<const AudioClip> FromBytes(std::string name, std::vector<std::uint8_t> bytes,
                                                   std::string& error);
  // Folder searched before the resources folder (empty: none). Per world.
  static void SetGeneratedFolder(std::string folder);

 private:
  std::string name_;
  std::vector<std::uint8_t> bytes_;
  double length_ = 0.0;
  int rate_ = 0;
  int channels_ = 0;
};

}  // namespace engine
