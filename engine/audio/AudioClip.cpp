/*
 * Finds a WAV by resource name, checks its chunk layout and lets SDL decode it once to learn its
 * format and length, keeping the undecoded bytes for the audio backend. Load looks in the current
 * world's cache, then in the generated folder, then in the resources folder, and passes what it
 * finds to FromBytes. Refused clips are cached as null, so they are logged once until
 * SetGeneratedFolder empties the cache.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// A larger file makes ReadFile return false, and Load then goes on as if it were not there.
constexpr std::size_t MaxClipBytes = 64u * 1024u * 1024u;

// One per world. The folder is worked out when the slot is created, with the environment variable
// ahead of the built-in path; an empty string skips that search.
struct ClipCache {
  std::string generated = [] {
    // The build writes the game's clips there; the environment can point elsewhere.
    if (const char* env = std::getenv("ORVELLE_GENERATED_RESOURCES_DIR")) return std::string(env);
#ifdef ORVELLE_DEFAULT_GENERATED_RESOURCES_DIR
    return std::string(ORVELLE_DEFAULT_GENERATED_RESOURCES_DIR);
#else
    return std::string();
#endif
  }();
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
};

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size < 0 || static_cast<std::size_t>(size) > MaxClipBytes) return false;
  in.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), size);
  // A short read fails, but an empty file counts as read, so FromBytes can report it as empty.
  return static_cast<bool>(in) || out.empty();
}

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters: 10 01
// 00 00 in hex gives 0x110, or 272.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The RIFF layout, checked before the decoder sees it: every chunk lies inside the file (a size
// field that claims more would have the decoder reserve that much), and the format and sample
// chunks are there. Empty when the layout is sound.
std::string CheckLayout(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return "not a WAV file";
  }
  bool format = false, samples = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* header = bytes.data() + at;
    const std::size_t size = Le32(header + 4);
    // The loop condition keeps the subtraction from wrapping, and no sum with the claimed size is
    // needed. In a 60-byte file a chunk header at 36 leaves 16 bytes, so a size of 17 is refused.
    if (size > bytes.size() - at - 8) return "truncated (a chunk runs past the end of the file)";
    format = format || std::memcmp(header, "fmt ", 4) == 0;
    samples = samples || std::memcmp(header, "data", 4) == 0;
    // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1u);
  }
  if (!format || !samples) return "truncated (no format or sample chunk)";
  return {};
}

}  // namespace

void AudioClip::SetGeneratedFolder(std::string folder) {
  auto& cache = World::Current().Slot<ClipCache>();
  cache.generated = std::move(folder);
  // The new folder can change what a name finds, refused names included. Clips still held
  // elsewhere stay alive through their shared pointers.
  cache.clips.clear();
}

std::shared_ptr<const AudioClip> AudioClip::FromBytes(std::string name, std::vector<std::uint8_t> bytes,
                                                      std::string& error) {
  if (bytes.empty()) {
    error = "the file is empty";
    return nullptr;
  }
  if (std::string layout = CheckLayout(bytes); !layout.empty()) {
    error = std::move(layout);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  // The 1 has SDL close `rw` whether or not the load succeeds, so no path below frees it.
  if (!SDL_LoadWAV_RW(rw, 1, &format, &samples, &length)) {
    error = std::string("not a readable WAV (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_FreeWAV(samples);
  // Bytes per sample times channels: 16-bit stereo gives 16 / 8 * 2 = 4. Less than one such frame
  // counts as no sample.
  const int frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
  if (frameBytes <= 0 || format.freq <= 0 || length < static_cast<Uint32>(frameBytes)) {
    error = "the clip holds no sample";
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->bytes_ = std::move(bytes);
  clip->rate_ = format.freq;
  clip->channels_ = format.channels;
  // The integer division drops a partial last frame: 176400 bytes at 4 per frame are 44100 frames,
  // one second at 44100 Hz.
  clip->length_ = static_cast<double>(length / static_cast<Uint32>(frameBytes)) / format.freq;
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Load(std::string_view name) {
  auto& cache = World::Current().Slot<ClipCache>();
  if (auto it = cache.clips.find(name); it != cache.clips.end()) return it->second;
  std::shared_ptr<const AudioClip> clip;
  std::string error;
  // Checked before the name becomes part of a file path.
  if (!Resources::IsSafeName(name)) {
    error = "the name is not a resource name";
  } else {
    const std::string file = std::string(name) + ".wav";
    std::vector<std::uint8_t> bytes;
    bool found = false;
    // A file found here hides the one of the same name in the resources folder, even if FromBytes
    // then refuses it.
    if (!cache.generated.empty()) found = ReadFile(cache.generated + "/" + file, bytes);
    if (!found) found = ReadFile(World::Current().GetResources().Root() + "/" + file, bytes);
    if (!found) {
      error = "no such file";
    } else {
      clip = FromBytes(std::string(name), std::move(bytes), error);
    }
  }
  if (!clip) Log::Error("Audio clip \"" + std::string(name) + "\" refused: " + error);
  cache.clips.emplace(std::string(name), clip);
  return clip;
}

}  // namespace engine
