/*
 * Draws the user interface from a draw list, using one vertex array, one program and a cache of
 * textures keyed by id. Prepare must run first in each frame: it uploads changed textures, drops
 * unused ones and refills the shared vertex and index buffers. DrawWorld and DrawScreen then draw
 * their own batches from those buffers and differ only in the projection and the depth test.
 */
#include "engine/render/GlUiPass.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/GlShaderProgram.h"
#include "engine/render/UiDrawList.h"

namespace engine {

GlUiPass::~GlUiPass() {
  for (auto& [id, texture] : textures_) glDeleteTextures(1, &texture.handle);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
}

bool GlUiPass::Init(bool es, std::string& error) {
  program_ = GlShaderProgram::Build(BuiltinShaders::UiVertex, BuiltinShaders::UiFragment, es, error);
  if (!program_) {
    error = "interface shader: " + error;
    return false;
  }
  projection_ = program_->Uniform("uProjection");
  texture_ = program_->Uniform("uTexture");
  coverage_ = program_->Uniform("uCoverage");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // Colours are stored as bytes and normalised on the way in, so 255 reaches the shader as 1.0 and
  // 51 as 0.2.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);
  return true;
}

void GlUiPass::Prepare(const UiDrawList& list) {
  ++frame_;
  drawCalls_ = 0;
  // An empty list uploads nothing and leaves the cached textures in place.
  if (list.Empty()) return;
  // Rows of one-byte texels are read without padding; with the default alignment of 4, a row 5
  // texels wide would be read as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const UiTextureRef& ref : list.textures) {
    if (!ref.pixels || ref.width <= 0 || ref.height <= 0) continue;
    Texture& texture = textures_[ref.id];
    // Marks the texture as used in this frame, which spares it from the sweep below. References
    // skipped above are not marked, so an older texture under their id is deleted.
    texture.lastFrame = frame_;
    // The same version means the same pixels, so the owner of a texture must change the version
    // for an edit to show.
    if (texture.handle && texture.version == ref.version) continue;
    const bool coverage = ref.format == UiTextureFormat::Alpha8;
    if (!texture.handle) {
      glGenTextures(1, &texture.handle);
      glBindTexture(GL_TEXTURE_2D, texture.handle);
      // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so the texture
      // would be incomplete without this.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
      glBindTexture(GL_TEXTURE_2D, texture.handle);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, coverage ? GL_R8 : GL_RGBA8, ref.width, ref.height, 0, coverage ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, ref.pixels);
    texture.version = ref.version;
    texture.coverage = coverage;
  }
  // Deletes each texture the current list did not use; erase returns the next valid iterator, so
  // only the other branch advances.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.lastFrame != frame_) {
      glDeleteTextures(1, &it->second.handle);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  glBindVertexArray(vao_);
  // Fresh storage every frame: the driver never waits for the previous frame's vertices.
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
               list.vertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
               list.indices.data(), GL_STREAM_DRAW);
  glBindVertexArray(0);
}

void GlUiPass::DrawBatches(const UiDrawList& list, bool world, const glm::mat4& projection) {
  const auto& batches = world ? list.worldBatches : list.screenBatches;
  if (batches.empty()) return;
  glUseProgram(program_->Handle());
  glUniformMatrix4fv(projection_, 1, GL_FALSE, glm::value_ptr(projection));
  glUniform1i(texture_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // World panels are hidden by nearer meshes through the depth test, while screen panels ignore
  // depth and stack in batch order.
  if (world) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  for (const UiBatch& batch : batches) {
    auto it = textures_.find(batch.texture);
    // A batch whose texture was not uploaded is left out and does not count as a draw call.
    if (it == textures_.end() || batch.indexCount == 0) continue;
    glBindTexture(GL_TEXTURE_2D, it->second.handle);
    glUniform1i(coverage_, it->second.coverage ? 1 : 0);
    // The offset is in bytes: a first index of 6 starts at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::size_t(batch.firstIndex) * sizeof(std::uint32_t)));
    ++drawCalls_;
  }
  glBindVertexArray(0);
  // Restores depth writes, blending and depth testing for the next pass; culling stays off, and
  // DrawMesh sets it again for each mesh.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void GlUiPass::DrawWorld(const UiDrawList& list, const glm::mat4& viewProjection) {
  DrawBatches(list, true, viewProjection);
}

void GlUiPass::DrawScreen(const UiDrawList& list, int width, int height) {
  // Maps pixels with the origin at the bottom left: at 800x600, the point (400, 300) lands at the
  // centre (0, 0) of clip space.
  DrawBatches(list, false, glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f));
}

}  // namespace engine
