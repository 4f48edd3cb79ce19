/*
 * Keeps a world's interface pictures by name, with their pixels in memory, and lists them as
 * textures for a draw list. Load reads PNG files on first request and Add takes ready pixels; both
 * draw texture ids from the same counter and store into the same map. ListTextures passes pointers
 * to the stored pixels, not copies, so the sprites must stay in place while the list is in use.
 */
#include "engine/ui/UiSprites.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace engine {

UiSprites& UiSprites::Current() { return World::Current().Slot<UiSprites>(); }

const UiSprite* UiSprites::Load(std::string_view name) {
  // Failures are stored as null too, so a bad name warns once and the disk is not tried again.
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second.get();
  std::unique_ptr<UiSprite> sprite;
  std::string problem;
  // Checked before the name becomes part of a file path.
  if (name.empty() || !Resources::IsSafeName(name)) {
    problem = "is not a valid resource name";
  } else {
    const std::string path = World::Current().GetResources().Root() + "/" + std::string(name) + ".png";
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, which is what the size computed
    // below counts on.
    stbi_uc* pixels = bytes.empty() ? nullptr
                                    : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h,
                                                            &channels, 4);
    // Interface pictures are small; a huge one is a mistake, not something to upload.
    if (pixels && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
      sprite = std::make_unique<UiSprite>();
      sprite->name = std::string(name);
      sprite->texture = nextId_++;
      sprite->width = w;
      sprite->height = h;
      sprite->rgba.assign(pixels, pixels + std::size_t(w) * h * 4);
    } else {
      problem = !in ? "is missing" : "is not a readable PNG picture";
    }
    // Also reached when a decoded picture was refused for its size.
    if (pixels) stbi_image_free(pixels);
  }
  if (!sprite) Log::Warning("Sprite \"" + std::string(name) + "\" " + problem + "; the image is not drawn");
  const UiSprite* result = sprite.get();
  sprites_.emplace(std::string(name), std::move(sprite));
  return result;
}

const UiSprite* UiSprites::Add(std::string name, int width, int height, std::vector<std::uint8_t> rgba) {
  // The pixels must fill the picture exactly: 2 × 2 needs 16 bytes. Otherwise nothing is stored
  // and no id is used.
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * height * 4) return nullptr;
  auto sprite = std::make_unique<UiSprite>();
  sprite->name = name;
  sprite->texture = nextId_++;
  sprite->width = width;
  sprite->height = height;
  sprite->rgba = std::move(rgba);
  const UiSprite* result = sprite.get();
  // An existing name is replaced and its old sprite destroyed, so pointers handed out for it
  // earlier must no longer be used.
  sprites_[std::move(name)] = std::move(sprite);
  return result;
}

void UiSprites::ListTextures(UiDrawList& list) const {
  for (const auto& [name, sprite] : sprites_) {
    // Null entries are remembered load failures.
    if (!sprite) continue;
    list.textures.push_back(
        {sprite->texture, 1, sprite->width, sprite->height, UiTextureFormat::Rgba8, sprite->rgba.data()});
  }
}

std::size_t UiSprites::MemoryBytes() const {
  std::size_t total = 0;
  for (const auto& [name, sprite] : sprites_) total += sprite ? sprite->rgba.size() : 0;
  return total;
}

}  // namespace engine
