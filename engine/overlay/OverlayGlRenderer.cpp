/*
 * Turns ImGui draw lists into indexed GL triangles. Create checks the context version and Build
 * makes the program, vertex array, buffers and font texture once; Render then streams each list
 * through the two buffers and issues a draw per visible command. The font texture's name travels
 * from Build to Render inside ImGui's commands, so Build needs the ImGui context that later
 * produces the draw data to be current, and must run before that frame is laid out. SavedState
 * brackets the drawing in Render, while Build puts back its own bindings.
 */
#include "engine/overlay/OverlayGlRenderer.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GlShaderProgram.h"

namespace engine {
namespace {

// Bodies in the common subset of GLSL 3.30 and GLSL ES 3.00; GlShaderProgram adds the version line.
constexpr const char* VertexBody = R"(
uniform mat4 uScreenToClip;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uScreenToClip * vec4(aPosition, 0.0, 1.0);
}
)";

// The atlas is white with coverage in its alpha, so colour comes from the vertex and soft glyph
// edges come from the texture.
constexpr const char* FragmentBody = R"(
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = vColor * texture(uAtlas, vUv); }
)";

// The GL state the overlay changes, read before and written back after.
struct SavedState {
  GLint program = 0, vertexArray = 0, arrayBuffer = 0, activeTexture = 0, texture = 0;
  GLint viewport[4] = {}, scissorBox[4] = {};
  GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
  GLint blendEquationRgb = 0, blendEquationAlpha = 0;
  GLboolean blend = GL_FALSE, cullFace = GL_FALSE, depthTest = GL_FALSE, scissorTest = GL_FALSE;

  SavedState() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // The texture binding query answers for the active unit, so unit 0 is selected first, but only
    // after the caller's unit has been read.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
    blend = glIsEnabled(GL_BLEND);
    cullFace = glIsEnabled(GL_CULL_FACE);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  }
  static void Set(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }
  ~SavedState() {
    glUseProgram(static_cast<GLuint>(program));
    // Unit 0 is still active here. Reselecting the caller's unit first would put this texture on
    // the wrong unit.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    // The index buffer binding belongs to the vertex array and returns with it; the
    // GL_ARRAY_BUFFER binding does not, so it is restored separately.
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    Set(GL_BLEND, blend);
    Set(GL_CULL_FACE, cullFace);
    Set(GL_DEPTH_TEST, depthTest);
    Set(GL_SCISSOR_TEST, scissorTest);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  }
};

}  // namespace

std::unique_ptr<OverlayGlRenderer> OverlayGlRenderer::Create() {
  const bool es = !epoxy_is_desktop_gl();
  const int version = epoxy_gl_version();
  // epoxy gives major times ten plus minor: desktop 3.2 reads as 32 and is refused, ES 3.0 reads
  // as 30 and passes.
  if (es ? version < 30 : version < 33) return nullptr;
  std::unique_ptr<OverlayGlRenderer> renderer(new OverlayGlRenderer());
  renderer->es_ = es;
  if (!renderer->Build()) return nullptr;
  return renderer;
}

bool OverlayGlRenderer::Build() {
  std::string error;
  program_ = GlShaderProgram::Build(VertexBody, FragmentBody, es_, error);
  if (!program_) {
    Log::Error("[Overlay] the overlay program did not build: " + error);
    return false;
  }
  projectionLocation_ = program_->Uniform("uScreenToClip");
  textureLocation_ = program_->Uniform("uAtlas");

  // Build runs outside SavedState, so it reads the bindings it is about to replace and restores
  // them at the end.
  GLint boundVertexArray = 0, boundArrayBuffer = 0, boundTexture = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundVertexArray);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundArrayBuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // The vertex array records this binding, so Render gets the index buffer just by binding the
  // vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  glEnableVertexAttribArray(0);
  // The pointer call captures the buffer bound to GL_ARRAY_BUFFER, so vertexBuffer_ must already
  // be bound. Render can then refill that buffer without describing the attributes again.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // GL_TRUE normalises the packed colour bytes, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));

  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  // GL's default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
  // be incomplete without this.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(fontTexture_)));

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  glBindVertexArray(static_cast<GLuint>(boundVertexArray));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(boundArrayBuffer));
  return pixels != nullptr;
}

// Names stay zero until generated, so a renderer whose program failed to build deletes nothing
// here.
OverlayGlRenderer::~OverlayGlRenderer() {
  if (fontTexture_) glDeleteTextures(1, &fontTexture_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
}

void OverlayGlRenderer::Render(const ImDrawData& data) {
  const float scaleX = data.FramebufferScale.x, scaleY = data.FramebufferScale.y;
  const int width = static_cast<int>(data.DisplaySize.x * scaleX);
  const int height = static_cast<int>(data.DisplaySize.y * scaleY);
  if (width <= 0 || height <= 0 || data.CmdListsCount <= 0) return;
  // Constructed after the early return, so an empty frame makes no GL calls; its destructor
  // restores the state when Render ends.
  const SavedState saved;

  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha uses GL_ONE as its source factor so coverage accumulates: 0.5 drawn over 0.5 gives 0.5 +
  // 0.5 * 0.5 = 0.75, where GL_SRC_ALPHA would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);

  // GUI pixels (origin top-left, y down) to clip space.
  const float left = data.DisplayPos.x, right = data.DisplayPos.x + data.DisplaySize.x;
  const float top = data.DisplayPos.y, bottom = data.DisplayPos.y + data.DisplaySize.y;
  // Stored by columns, so the last row written here is the translation. For an 800 by 600 display
  // at position 0, x = 0 maps to -1 and x = 800 to 2 - 1 = 1, while y = 0 maps to 1 and y = 600 to
  // -2 + 1 = -1.
  const float screenToClip[16] = {
      2.0f / (right - left),           0.0f,                            0.0f,  0.0f,
      0.0f,                            2.0f / (top - bottom),           0.0f,  0.0f,
      0.0f,                            0.0f,                            -1.0f, 0.0f,
      (right + left) / (left - right), (top + bottom) / (bottom - top), 0.0f,  1.0f,
  };
  glUseProgram(program_->Handle());
  glUniformMatrix4fv(projectionLocation_, 1, GL_FALSE, screenToClip);
  glUniform1i(textureLocation_, 0);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);

  constexpr GLenum IndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    // Indices count from the start of their own list, so both buffers are replaced together before
    // that list's commands are drawn.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (int c = 0; c < list->CmdBuffer.Size; ++c) {
      const ImDrawCmd& command = list->CmdBuffer[c];
      // Callbacks are never queued by the overlay; one would not know this renderer's state.
      if (command.UserCallback || command.ElemCount == 0) continue;
      const float x0 = (command.ClipRect.x - data.DisplayPos.x) * scaleX;
      const float y0 = (command.ClipRect.y - data.DisplayPos.y) * scaleY;
      const float x1 = (command.ClipRect.z - data.DisplayPos.x) * scaleX;
      const float y1 = (command.ClipRect.w - data.DisplayPos.y) * scaleY;
      // Besides saving a draw, this keeps negative sizes away from glScissor, which rejects them.
      if (x1 <= x0 || y1 <= y0) continue;
      // GL measures the scissor box from the bottom edge. With height 600, a clip from y 20 to 50
      // starts at 600 - 50 = 550 and is 30 high.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(float(height) - y1), static_cast<GLsizei>(x1 - x0),
                static_cast<GLsizei>(y1 - y0));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(command.TextureId)));
      // IdxOffset counts indices while GL wants bytes: offset 6 with 16-bit indices becomes byte
      // 12.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), IndexType,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(command.IdxOffset) * sizeof(ImDrawIdx)));
    }
  }
}

}  // namespace engine
