#pragma once
// Saving what the screen shows. Paths are taken as given by the caller: an empty path, a
// folder, or a file that cannot be created is refused with an error in the log; no folder or
// other file is ever created, and an existing file at the path is replaced.
#include <string>

namespace engine {

class World;
struct PixelImage;

// Writes the last frame the current world rendered to a PNG file. False headless (nothing is
// rendered), before the first frame, or when the file cannot be written.
bool Screenshot(const std::string& path);
bool Screenshot(World& world, const std::string& path);

// Writes an image to a PNG file under the same rules.
bool WritePng(const std::string& path, const PixelImage& image);

}  // namespace engine
