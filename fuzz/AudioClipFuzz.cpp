// A sound file's bytes. A clip that is accepted has a positive rate, channels and a length that
// matches its sample data; a refused one says why.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietWorld();
  std::string error;
  const auto clip = engine::AudioClip::FromBytes("Fuzz", std::vector<std::uint8_t>(data, data + size), error);
  if (!clip) {
    fuzz::Check(!error.empty(), "a refused clip says why");
    return 0;
  }
  fuzz::Check(clip->SampleRate() > 0 && clip->Channels() > 0, "an accepted clip has a rate and channels");
  fuzz::Check(clip->Length() > 0.0, "an accepted clip holds a sample");
  fuzz::Check(clip->Bytes().size() == size, "the clip keeps the file's bytes");
  return 0;
}
