/*
 * Turns a RenderFrame into OpenGL calls and can read the result back as an image. Create runs
 * Init, which builds the programs, the user-interface pass, the primitive meshes and the line
 * buffers before a device is handed out. Draw and CaptureLastFrame share DrawInto, which resets
 * the state, then draws opaque meshes, transparent meshes, lines, world interface and screen
 * interface in that order. Later passes rely on the depth left by earlier ones, so the order
 * matters. Mesh assets are uploaded on first use and dropped once their asset has expired.
 */
#include "engine/render/GlRenderDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/GlMesh.h"
#include "engine/render/GlShaderProgram.h"
#include "engine/render/GlUiPass.h"
#include "engine/render/MeshAsset.h"
#include "engine/render/RenderFrame.h"

namespace engine {
namespace {

void SetColor3(int location, const Color& c) { glUniform3f(location, c.r, c.g, c.b); }
void SetVec3(int location, const Vec3& v) { glUniform3f(location, v.x, v.y, v.z); }

// glGetString may return null, which std::string must not be built from, so "?" stands in.
std::string GlString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "?";
}

}  // namespace

// When Init fails, the half-built device is destroyed on return; its destructor copes with that
// because handles not yet created are still 0.
std::unique_ptr<GlRenderDevice> GlRenderDevice::Create(std::string& error) {
  std::unique_ptr<GlRenderDevice> device(new GlRenderDevice());
  if (!device->Init(error)) return nullptr;
  return device;
}

bool GlRenderDevice::Init(std::string& error) {
  const bool es = !epoxy_is_desktop_gl();
  es_ = es;
  const int version = epoxy_gl_version();
  // The version is ten times the major number plus the minor: 3.3 gives 33, and 3.2 gives 32,
  // which is refused on desktop.
  if (version < (es ? 30 : 33)) {
    error = "OpenGL " + std::string(es ? "ES 3.0" : "3.3") + " or newer is needed, the context offers " +
            GlString(GL_VERSION);
    return false;
  }
  description_ = "OpenGL " + GlString(GL_VERSION) + " on " + GlString(GL_RENDERER);

  meshProgram_ = GlShaderProgram::Build(BuiltinShaders::MeshVertex, BuiltinShaders::MeshFragment, es, error);
  if (!meshProgram_) {
    error = "mesh shader: " + error;
    return false;
  }
  lineProgram_ = GlShaderProgram::Build(BuiltinShaders::LineVertex, BuiltinShaders::LineFragment, es, error);
  if (!lineProgram_) {
    error = "line shader: " + error;
    return false;
  }
  const GlShaderProgram& p = *meshProgram_;
  // The names must follow the declaration order of MeshUniforms. All members are ints, so two
  // swapped names would still compile and send values to the wrong uniforms.
  mesh_ = {p.Uniform("uModel"),          p.Uniform("uNormalMatrix"), p.Uniform("uViewProjection"),
           p.Uniform("uBaseColor"),      p.Uniform("uEmission"),     p.Uniform("uWarning"),
           p.Uniform("uWarningColor"),   p.Uniform("uLit"),          p.Uniform("uCameraPosition"),
           p.Uniform("uTowardSun"),      p.Uniform("uSunColor"),     p.Uniform("uAmbientSky"),
           p.Uniform("uAmbientGround"),  p.Uniform("uTime")};
  lineViewProjection_ = lineProgram_->Uniform("uViewProjection");
  uiPass_ = std::make_unique<GlUiPass>();
  if (!uiPass_->Init(es, error)) return false;

  // Each mesh sits at the index of its enum value, the same index DrawMesh uses, so the
  // PrimitiveType values must run from 0 to PrimitiveTypeCount - 1.
  for (int i = 0; i < PrimitiveTypeCount; ++i) {
    meshes_[static_cast<std::size_t>(i)] = std::make_unique<GlMesh>(BuildPrimitiveMesh(static_cast<PrimitiveType>(i)));
  }

  glGenVertexArrays(1, &lineVao_);
  glGenBuffers(1, &lineVertexBuffer_);
  glGenBuffers(1, &lineIndexBuffer_);
  // The line vertex array remembers the index buffer and both attribute pointers, so DrawLines
  // only binds the array and refills the buffers.
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIndexBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, color)));
  glBindVertexArray(0);

  // This also leaves no error pending, so the check after the depth query below sees only what the
  // query raised.
  if (GLenum code = glGetError(); code != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(code) + " while setting up";
    return false;
  }

  // The window's own buffer is used when it can depth-test; a context without a window
  // surface (or without depth) reports an error or no bits here.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint depthBits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  const bool queried = glGetError() == GL_NO_ERROR;
  // A window with 24 depth bits is drawn into directly. A failed query or 0 bits sends frames
  // through the offscreen target instead.
  drawIntoWindow_ = queried && depthBits >= 16;
  return true;
}

std::size_t GlRenderDevice::UiDrawCalls() const { return uiPass_ ? uiPass_->DrawCallsLastFrame() : 0; }

// Only raw handles are deleted by hand. The programs and primitive meshes go with their members
// after this body, so the context must stay current until the whole destructor has finished.
GlRenderDevice::~GlRenderDevice() {
  uiPass_.reset();
  assetMeshes_.clear();
  ReleaseTarget();
  if (lineVao_) glDeleteVertexArrays(1, &lineVao_);
  if (lineVertexBuffer_) glDeleteBuffers(1, &lineVertexBuffer_);
  if (lineIndexBuffer_) glDeleteBuffers(1, &lineIndexBuffer_);
}

void GlRenderDevice::ReleaseTarget() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
  if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
  // Zeroed handles make a second release harmless and force EnsureTarget to build a new target.
  framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
  targetWidth_ = targetHeight_ = 0;
}

// Makes the offscreen target match the given size and reuses it while the size is unchanged. On
// failure everything is released, so framebuffer_ is 0 and the next call tries again. Framebuffer
// 0 is bound after a rebuild, so callers must bind the target themselves.
bool GlRenderDevice::EnsureTarget(int width, int height) {
  if (framebuffer_ && width == targetWidth_ && height == targetHeight_) return true;
  ReleaseTarget();
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &colorBuffer_);
  glGenRenderbuffers(1, &depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("Render target of " + std::to_string(width) + "x" + std::to_string(height) +
               " is incomplete (status " + std::to_string(status) + ")");
    ReleaseTarget();
    return false;
  }
  targetWidth_ = width;
  targetHeight_ = height;
  return true;
}

// Binds the destination, puts the state into a known condition and clears. The order counts:
// scissor, colour mask and depth mask also affect glClear, so a depth mask left off would keep the
// old depth values.
void GlRenderDevice::SetFrameState(const RenderFrame& frame, unsigned int framebuffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // The draw buffer is chosen per kind of destination: an offscreen framebuffer takes a colour
  // attachment, ES has only glDrawBuffers for the back buffer, and desktop 3.3 accepts GL_BACK
  // only through glDrawBuffer.
  if (framebuffer != 0) {
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &attachment);
  } else if (es_) {
    const GLenum back = GL_BACK;
    glDrawBuffers(1, &back);
  } else {
    glDrawBuffer(GL_BACK);
  }
  glViewport(0, 0, frame.width, frame.height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Our meshes wind counter-clockwise in a left-handed world, which is clockwise on screen.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  const Color& c = frame.clearColor;
  glClearColor(c.r, c.g, c.b, 1.0f);
  // ES offers only the float version of this call. Depth 1 is the far end, so with GL_LEQUAL
  // anything inside the clip volume passes against a cleared pixel.
  if (es_) {
    glClearDepthf(1.0f);
  } else {
    glClearDepth(1.0);
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderDevice::DrawInto(const RenderFrame& frame, unsigned int framebuffer) {
  SetFrameState(frame, framebuffer);
  // Uploads textures and vertices for both interface draws below, so it runs once before them, and
  // also without a camera because the screen interface is still drawn.
  uiPass_->Prepare(frame.ui);
  // Without a camera there is no view to project with, so the frame is just the clear colour and
  // the screen interface.
  if (frame.hasCamera) {
    DrawMeshes(frame);
    DrawLines(frame);
    uiPass_->DrawWorld(frame.ui, frame.projection * frame.view);
  }
  // Drawn last and without a depth test, so it covers the scene whatever its depth.
  uiPass_->DrawScreen(frame.ui, frame.width, frame.height);
  // The callback runs on every DrawInto, so a capture calls it again. It gets the destination and
  // full viewport bound, and the destination is bound again afterwards in case the callback
  // switched to another framebuffer.
  if (afterUiPass_) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, frame.width, frame.height);
    afterUiPass_();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GlRenderDevice::Draw(const RenderFrame& frame) {
  // An empty frame, such as one for a window without area, is skipped entirely and the previous
  // frame stays available for capture.
  if (frame.width <= 0 || frame.height <= 0) return;
  SweepAssetMeshes();
  if (drawIntoWindow_) {
    DrawInto(frame, 0);
  } else {
    if (!EnsureTarget(frame.width, frame.height)) return;
    DrawInto(frame, framebuffer_);
    // Show it: copy the target into the window's back buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both rectangles have the same size, so pixels are copied one to one without filtering.
    glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, frame.width, frame.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Copying is skipped when the caller passes the stored frame itself.
  if (&frame != &lastFrame_) lastFrame_ = frame;
  hasFrame_ = true;
  ReportErrors("drawing a frame");
}

// Sets the per-frame uniforms once, then draws both lists with them; DrawMesh adds only the
// per-object values and needs this program to be current.
void GlRenderDevice::DrawMeshes(const RenderFrame& frame) {
  glUseProgram(meshProgram_->Handle());
  const glm::mat4 viewProjection = frame.projection * frame.view;
  glUniformMatrix4fv(mesh_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  SetVec3(mesh_.cameraPosition, frame.cameraPosition);
  SetVec3(mesh_.towardSun, frame.towardSun);
  SetColor3(mesh_.sunColor, frame.sunColor);
  SetColor3(mesh_.ambientSky, frame.ambientSky);
  SetColor3(mesh_.ambientGround, frame.ambientGround);
  glUniform1f(mesh_.time, frame.time);

  for (const MeshDraw& draw : frame.opaque) DrawMesh(draw);

  if (frame.transparent.empty()) return;
  glEnable(GL_BLEND);
  // Colour is mixed by source alpha, while alpha uses a factor of 1: with alpha 0.25 over an
  // opaque pixel, colour is a quarter source and three quarters destination, and alpha is 0.25 + 1
  // * 0.75 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Transparent meshes are tested against the opaque depth but write none, so they do not hide
  // each other. They blend in list order; nothing here sorts them.
  glDepthMask(GL_FALSE);
  for (const MeshDraw& draw : frame.transparent) DrawMesh(draw);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Returns the GPU copy of an asset, uploading it on first use or when the cached entry belongs to
// another asset. Entries hold the asset weakly, so the cache does not keep it alive.
const GlMesh& GlRenderDevice::AssetMesh(const std::shared_ptr<const MeshAsset>& asset) {
  UploadedAsset& entry = assetMeshes_[asset.get()];
  // The address may belong to a newer asset once the old one is gone.
  if (!entry.mesh || entry.asset.lock() != asset) {
    entry.mesh = std::make_unique<GlMesh>(asset->Data(), asset->Colors());
    entry.asset = asset;
  }
  return *entry.mesh;
}

// Deletes GPU buffers through the erased entries, so it needs the context current.
void GlRenderDevice::SweepAssetMeshes() {
  std::erase_if(assetMeshes_, [](const auto& entry) { return entry.second.asset.expired(); });
}

void GlRenderDevice::DrawMesh(const MeshDraw& draw) {
  const GlMesh& mesh = draw.asset ? AssetMesh(draw.asset) : *meshes_[static_cast<std::size_t>(draw.mesh)];
  // Culling is set for each mesh, so the order of single-sided and double-sided meshes does not
  // matter.
  if (mesh.DoubleSided()) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }
  const SurfaceParameters& s = draw.surface;
  glUniformMatrix4fv(mesh_.model, 1, GL_FALSE, glm::value_ptr(draw.model));
  glUniformMatrix3fv(mesh_.normalMatrix, 1, GL_FALSE, glm::value_ptr(draw.normalMatrix));
  // Alpha is a blend factor and is kept within 0..1, so 1.5 becomes 1; the colour channels pass
  // through unclamped.
  glUniform4f(mesh_.baseColor, s.baseColor.r, s.baseColor.g, s.baseColor.b, std::clamp(s.baseColor.a, 0.0f, 1.0f));
  SetColor3(mesh_.emission, s.emission);
  glUniform1f(mesh_.warning, s.warning);
  SetColor3(mesh_.warningColor, s.warningColor);
  glUniform1i(mesh_.lit, s.shader == MaterialShader::Lit ? 1 : 0);
  mesh.Draw();
}

void GlRenderDevice::DrawLines(const RenderFrame& frame) {
  if (frame.lineIndices.empty()) return;
  glUseProgram(lineProgram_->Handle());
  const glm::mat4 viewProjection = frame.projection * frame.view;
  glUniformMatrix4fv(lineViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  // The lines arrive as indexed triangles, and culling is off so that they show whichever way
  // those triangles wind.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glBindVertexArray(lineVao_);
  // Fresh storage every frame: the driver never waits for the previous frame's lines.
  glBindBuffer(GL_ARRAY_BUFFER, lineVertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.lineVertices.size() * sizeof(LineVertex)),
               frame.lineVertices.data(), GL_STREAM_DRAW);
  // Fills lineIndexBuffer_, which is bound through lineVao_; without the array bound above, this
  // would write to another buffer or fail.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.lineIndices.size() * sizeof(std::uint32_t)),
               frame.lineIndices.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(frame.lineIndices.size()), GL_UNSIGNED_INT, nullptr);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Redraws the stored frame offscreen and reads it back. It returns false with the image untouched
// when nothing has been drawn yet or the target cannot be built; after a failed read the image has
// its new size but only zeros.
bool GlRenderDevice::CaptureLastFrame(PixelImage& image) {
  if (!hasFrame_ || !EnsureTarget(lastFrame_.width, lastFrame_.height)) return false;
  DrawInto(lastFrame_, framebuffer_);
  image.width = targetWidth_;
  image.height = targetHeight_;
  image.rgba.assign(std::size_t(targetWidth_) * targetHeight_ * 4, 0);
  std::vector<std::uint8_t> bottomUp(image.rgba.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Rows are packed without padding, matching the width * 4 bytes per row used below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, targetWidth_, targetHeight_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows start at the bottom; images start at the top. The screen is opaque.
  const std::size_t row = std::size_t(targetWidth_) * 4;
  // With a height of 3, image rows 0, 1 and 2 come from GL rows 2, 1 and 0.
  for (int y = 0; y < targetHeight_; ++y) {
    std::memcpy(&image.rgba[std::size_t(y) * row], &bottomUp[std::size_t(targetHeight_ - 1 - y) * row], row);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return true;
}

void GlRenderDevice::ReportErrors(const char* where) {
  // Takes the first error for the message and drains the rest, since a leftover error would make a
  // later check, such as the one in CaptureLastFrame, fail for the wrong reason.
  const GLenum code = glGetError();
  if (code == GL_NO_ERROR) return;
  while (glGetError() != GL_NO_ERROR) {
  }
  // One report is enough to find the fault; a frame-rate stream of them would bury the log.
  if (reportedError_) return;
  reportedError_ = true;
  Log::Error("OpenGL error " + std::to_string(code) + " while " + where);
}

}  // namespace engine
