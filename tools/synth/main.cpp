// orvelle-synth: renders the game's sound effects and music loops as 16-bit 44.1 kHz WAVs.
// Usage: orvelle-synth <output-folder> [--reel <file.wav>]. Run by the build; the same
// sources always give the same bytes.
#include "ClipCatalog.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--reel")) {
    std::fprintf(stderr, "usage: %s <output-folder> [--reel <file.wav>]\n", argv[0]);
    return 2;
  }
  const auto clips = synth::AllClips();
  std::string error;
  if (!synth::WriteClips(clips, argv[1], error)) {
    std::fprintf(stderr, "orvelle-synth: %s\n", error.c_str());
    return 1;
  }
  if (argc == 4) {
    const auto bytes = synth::EncodeWav(synth::ListeningReel(clips));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "orvelle-synth: cannot write %s\n", argv[3]);
      return 1;
    }
  }
  std::printf("orvelle-synth: wrote %zu clips to %s\n", clips.size(), argv[1]);
  return 0;
}
