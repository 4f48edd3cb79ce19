#pragma once
// The OpenGL 3.3 core (or OpenGL ES 3.0) device. Frames are drawn straight into the window's
// back buffer when it has a depth buffer; otherwise (a context without one) into an offscreen
// colour + depth target of the frame's size, then copied over. The device keeps a copy of the
// last frame's draw lists: CaptureLastFrame draws them again into the offscreen target and reads
// that, so a capture never depends on what the window's buffers hold after presenting. All
// state a draw relies on is set at the start of every frame (other code — an overlay — may have
// changed it in between). Create it, use it and destroy it with the same context current.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/PrimitiveMesh.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class GlMesh;
class MeshAsset;
class GlShaderProgram;
class GlUiPass;
struct MeshDraw;

class GlRenderDevice : public RenderDevice {
 public:
  // Null with `error` set when no usable context is current or the shaders do not build.
  static std::unique_ptr<GlRenderDevice> Create(std::string& error);
  ~GlRenderDevice() override;

  bool IsNull() const override { return false; }
  // Whether frames go straight to the window (else through the offscreen target).
  bool DrawsIntoWindow() const { return drawIntoWindow_; }
  void Draw(const RenderFrame& frame) override;
  bool CaptureLastFrame(PixelImage& image) override;
  std::string Description() const override { return description_; }
  void SetAfterUiPass(std::function<void()> pass) override { afterUiPass_ = std::move(pass); }
  // Draw calls the user-interface pass made in the last frame.
  std::size_t UiDrawCalls() const;

 private:
  GlRenderDevice() = default;
  bool Init(std::string& error);
  bool EnsureTarget(int width, int height);
  void ReleaseTarget();
  // Draws the frame into `framebuffer` (0: the window's back buffer).
  void DrawInto(const RenderFrame& frame, unsigned int framebuffer);
  void SetFrameState(const RenderFrame& frame, unsigned int framebuffer);
  void DrawMeshes(const RenderFrame& frame);
  void DrawMesh(const MeshDraw& draw);
  void DrawLines(const RenderFrame& frame);
  void ReportErrors(const char* where);

  struct MeshUniforms {
    int model = -1, normalMatrix = -1, viewProjection = -1, baseColor = -1, emission = -1, warning = -1,
        warningColor = -1, lit = -1, cameraPosition = -1, towardSun = -1, sunColor = -1, ambientSky = -1,
        ambientGround = -1, time = -1;
  };

  std::string description_;
  std::unique_ptr<GlShaderProgram> meshProgram_;
  std::unique_ptr<GlShaderProgram> lineProgram_;
  std::unique_ptr<GlUiPass> uiPass_;
  MeshUniforms mesh_;
  int lineViewProjection_ = -1;
  std::array<std::unique_ptr<GlMesh>, PrimitiveTypeCount> meshes_;
  // Mesh assets uploaded on first draw; an entry whose asset is gone is rebuilt or swept.
  struct UploadedAsset {
    std::weak_ptr<const MeshAsset> asset;
    std::unique_ptr<GlMesh> mesh;
  };
  const GlMesh& AssetMesh(const std::shared_ptr<const MeshAsset>& asset);
  void SweepAssetMeshes();
  std::unordered_map<const MeshAsset*, UploadedAsset> assetMeshes_;
  unsigned int lineVao_ = 0, lineVertexBuffer_ = 0, lineIndexBuffer_ = 0;
  unsigned int framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  bool es_ = false;
  bool drawIntoWindow_ = false;
  bool hasFrame_ = false;
  RenderFrame lastFrame_;  // buffers reused frame to frame
  bool reportedError_ = false;
  std::function<void()> afterUiPass_;
};

}  // namespace engine
