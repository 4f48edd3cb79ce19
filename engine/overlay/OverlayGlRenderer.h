#pragma once
// Draws the immediate-mode GUI's frame (its draw lists) into the bound framebuffer with GL,
// on desktop GL 3.3 and on GL ES 3.0 alike: one small program (GLSL 3.30 or GLSL ES 3.00
// with its precision stated), one vertex array, the font atlas as an RGBA texture. Only what
// both APIs have is used: no polygon mode, no base-vertex draws (the GUI then splits large
// lists itself), no sampler objects. The GL state it changes is put back after each frame.
// Made and used with the owning GL context current; Create() fails (null) when the context is
// neither or the program does not build.
#include <memory>

struct ImDrawData;

namespace engine {

class GlShaderProgram;

class OverlayGlRenderer {
 public:
  // Uploads the current GUI context's font atlas and hands its texture to the GUI.
  static std::unique_ptr<OverlayGlRenderer> Create();
  ~OverlayGlRenderer();
  OverlayGlRenderer(const OverlayGlRenderer&) = delete;
  OverlayGlRenderer& operator=(const OverlayGlRenderer&) = delete;

  void Render(const ImDrawData& data);
  bool IsEs() const { return es_; }

 private:
  OverlayGlRenderer() = default;
  bool Build();

  bool es_ = false;
  std::unique_ptr<GlShaderProgram> program_;
  unsigned int vertexArray_ = 0;
  unsigned int vertexBuffer_ = 0;
  unsigned int indexBuffer_ = 0;
  unsigned int fontTexture_ = 0;
  int projectionLocation_ = -1;
  int textureLocation_ = -1;
};

}  // namespace engine
