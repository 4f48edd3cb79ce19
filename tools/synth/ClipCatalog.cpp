/*
 * Renders the whole clip set and turns it into WAV files or one long audition buffer. AllClips
 * builds the list in memory, and its order carries through to the order of writing and of the
 * reel. WriteClips stops at the first failure, so files written before it stay on disk.
 */
#include "ClipCatalog.h"

#include "MusicLoops.h"
#include "SoundEffects.h"

#include <algorithm>
#include <fstream>

namespace synth {

std::vector<Clip> AllClips() {
  std::vector<Clip> clips = SoundEffects();
  clips.push_back(MenuLoop());
  clips.push_back(BattleLoop());
  return clips;
}

bool WriteClips(const std::vector<Clip>& clips, const std::filesystem::path& folder, std::string& error) {
  for (const Clip& clip : clips) {
    const std::filesystem::path file = folder / (clip.name + ".wav");
    // Not read: if the folder cannot be made, the stream below fails to open and that is what gets
    // reported.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto bytes = EncodeWav(clip.samples);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      error = "cannot write " + file.string();
      return false;
    }
  }
  return true;
}

Buffer ListeningReel(const std::vector<Clip>& clips) {
  Buffer reel;
  const std::size_t gap = Samples(0.6);
  for (const Clip& clip : clips) {
    reel.insert(reel.end(), clip.samples.begin(), clip.samples.end());
    if (clip.loop) {
      const std::size_t again = std::min(clip.samples.size(), Samples(4.0));
      reel.insert(reel.end(), clip.samples.begin(), clip.samples.begin() + static_cast<std::ptrdiff_t>(again));
      // Fade the repeat out so the reel itself does not click.
      const std::size_t fade = Samples(0.3);
      // Works back from the last sample, which gets gain 0, to full level 0.3 s earlier.
      for (std::size_t i = 0; i < fade && i < reel.size(); ++i)
        reel[reel.size() - 1 - i] *= static_cast<double>(i) / fade;
    }
    reel.insert(reel.end(), gap, 0.0);
  }
  return reel;
}

}  // namespace synth
