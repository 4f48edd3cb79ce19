#pragma once
// What the user interface draws in one frame, gathered headless by the UI layer and consumed
// by the device: textured, coloured triangles in batches that share one texture.
//  - screen batches: positions in screen pixels (origin bottom-left), drawn after the 3D scene
//    with an orthographic projection, blended, no depth;
//  - world batches: positions in world units, drawn with the scene's camera after the opaque
//    meshes, depth-tested but not depth-written, blended.
// Textures are listed by id with a version that rises whenever their pixels change (an atlas
// page that took new glyphs); the device uploads a texture again only then. Pixel storage
// belongs to the UI layer and stays valid until the next frame is built.
#include <cstdint>
#include <vector>

namespace engine {

struct UiVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float u = 0.0f, v = 0.0f;
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct UiBatch {
  std::uint32_t texture = 0;  // id of an entry of UiDrawList::textures
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

enum class UiTextureFormat : std::uint8_t {
  Alpha8,  // one coverage byte per pixel; drawn as white with that alpha
  Rgba8,
};

struct UiTextureRef {
  std::uint32_t id = 0;
  std::uint64_t version = 0;
  int width = 0;
  int height = 0;
  UiTextureFormat format = UiTextureFormat::Rgba8;
  const std::uint8_t* pixels = nullptr;  // rows from the top, tightly packed
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiBatch> worldBatches;
  std::vector<UiBatch> screenBatches;
  std::vector<UiTextureRef> textures;

  void Clear() {
    vertices.clear();
    indices.clear();
    worldBatches.clear();
    screenBatches.clear();
    textures.clear();
  }
  bool Empty() const { return worldBatches.empty() && screenBatches.empty(); }
  const UiTextureRef* FindTexture(std::uint32_t id) const {
    for (const UiTextureRef& t : textures) {
      if (t.id == id) return &t;
    }
    return nullptr;
  }
};

}  // namespace engine
