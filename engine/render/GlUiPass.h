#pragma once
// Draws a frame's user-interface list with OpenGL: world-space batches with the scene's
// camera (depth-tested, not depth-written, blended) and screen batches over everything with an
// orthographic pixel projection (origin bottom-left). One vertex upload per frame; one draw per
// batch. Textures are kept by id and uploaded again only when their version changes; those no
// longer listed are released. Create, use and destroy it with the same context current.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <glm/mat4x4.hpp>

namespace engine {

class GlShaderProgram;
struct UiDrawList;
struct UiBatch;

class GlUiPass {
 public:
  GlUiPass() = default;
  ~GlUiPass();
  GlUiPass(const GlUiPass&) = delete;
  GlUiPass& operator=(const GlUiPass&) = delete;

  bool Init(bool es, std::string& error);
  // Uploads vertices and textures; call once per frame before the two draws.
  void Prepare(const UiDrawList& list);
  void DrawWorld(const UiDrawList& list, const glm::mat4& viewProjection);
  void DrawScreen(const UiDrawList& list, int width, int height);
  std::size_t DrawCallsLastFrame() const { return drawCalls_; }

 private:
  struct Texture {
    unsigned int handle = 0;
    std::uint64_t version = 0;
    bool coverage = false;
    std::uint64_t lastFrame = 0;
  };
  void DrawBatches(const UiDrawList& list, bool world, const glm::mat4& projection);

  std::unique_ptr<GlShaderProgram> program_;
  int projection_ = -1, texture_ = -1, coverage_ = -1;
  unsigned int vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  std::unordered_map<std::uint32_t, Texture> textures_;
  std::uint64_t frame_ = 0;
  std::size_t drawCalls_ = 0;
};

}  // namespace engine
