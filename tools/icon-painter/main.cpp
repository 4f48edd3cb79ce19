// orvelle-icon-painter <output folder> [size]: writes <folder>/<Spell>.png for every spell icon
// (128 × 128 by default). Exit code 1 on a bad argument or a file that cannot be written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "IconCanvas.h"
#include "SpellIcons.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: orvelle-icon-painter <output folder> [size]\n");
    return 1;
  }
  const std::string folder = argv[1];
  const int size = argc == 3 ? std::atoi(argv[2]) : 128;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "size must be 16 to 1024\n");
    return 1;
  }
  for (const icons::SpellIcon& icon : icons::SpellIcons()) {
    icons::IconCanvas canvas(size);
    icon.paint(canvas);
    const std::string path = folder + "/" + icon.name + ".png";
    if (!canvas.WritePng(path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
