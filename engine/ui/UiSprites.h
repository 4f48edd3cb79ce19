#pragma once
// Pictures for images, loaded from PNG files by resource name ("Icons/FireOrb" is
// <resources>/Icons/FireOrb.png) and kept for the world's lifetime (a world slot). A name that
// is unsafe, missing or not a readable PNG logs one warning naming it and gives null from then
// on. Texture ids start at FirstTextureId, above the glyph atlas's pages.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/UiDrawList.h"

namespace engine {

struct UiSprite {
  std::string name;
  std::uint32_t texture = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class UiSprites {
 public:
  static constexpr std::uint32_t FirstTextureId = 1000;
  static UiSprites& Current();

  const UiSprite* Load(std::string_view name);
  // Registers a picture made in code under a name (tests, generated icons); replaces any.
  const UiSprite* Add(std::string name, int width, int height, std::vector<std::uint8_t> rgba);

  // Adds the sprites to the list's textures (those drawn this frame are enough; all is fine).
  void ListTextures(UiDrawList& list) const;
  std::size_t MemoryBytes() const;

 private:
  std::map<std::string, std::unique_ptr<UiSprite>, std::less<>> sprites_;
  std::uint32_t nextId_ = FirstTextureId;
};

}  // namespace engine
