/*
 * Saves a world's last rendered frame as a PNG. Both Screenshot overloads end in WritePng, which
 * checks the path and image before encoding; each refusal is logged and returned as false.
 */
#include "engine/render/Screenshot.h"

#include <filesystem>
#include <system_error>

#include <stb/stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/PixelImage.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

bool UsablePath(const std::string& path) {
  if (path.empty()) {
    Log::Error("Screenshot refused: empty path");
    return false;
  }
  // The C string passed on for writing would end at the NUL, so the file would get a shorter name
  // than the caller gave.
  if (path.find('\0') != std::string::npos) {
    Log::Error("Screenshot refused: path holds a NUL character");
    return false;
  }
  // With an error code the test does not throw; a path that does not exist yet counts as no folder
  // and passes.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    Log::Error("Screenshot refused: " + path + " is a folder");
    return false;
  }
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const PixelImage& image) {
  if (!UsablePath(path)) return false;
  if (image.Empty()) {
    Log::Error("Screenshot refused: empty image");
    return false;
  }
  // Four bytes per pixel and no row padding: a width of 1920 gives a stride of 7680 bytes.
  const int ok = stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4);
  if (!ok) Log::Error("Screenshot could not be written to " + path);
  return ok != 0;
}

bool Screenshot(World& world, const std::string& path) {
  // Checked before the capture too, so a bad path costs no pixel copy.
  if (!UsablePath(path)) return false;
  World::Scope scope(world);
  PixelImage image;
  if (!world.Slot<RenderSystem>().CaptureLastFrame(image)) {
    Log::Error("Screenshot: no rendered frame to save (headless, or nothing drawn yet)");
    return false;
  }
  return WritePng(path, image);
}

bool Screenshot(const std::string& path) {
  World* world = World::CurrentOrNull();
  if (!world) {
    Log::Error("Screenshot: no world is running");
    return false;
  }
  return Screenshot(*world, path);
}

}  // namespace engine
