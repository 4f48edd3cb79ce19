/*
 * Uploads a mesh once into static GPU buffers and draws it with a single indexed call. The
 * constructor records the attribute layout and the index buffer in the vertex array, so Draw only
 * has to bind that array; the caller sets the program, uniforms and culling first.
 */
#include "engine/render/GlMesh.h"

#include <epoxy/gl.h>

#include <cstddef>

namespace engine {

GlMesh::GlMesh(const MeshData& data, const std::vector<Color>& colors)
    : indexCount_(static_cast<int>(data.indices.size())), doubleSided_(data.doubleSided) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The bound vertex array stores this binding, so it must happen while vao_ is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  // Every mesh carries its colours (white when it has none): the generic attribute value of a
  // disabled array is not dependable once other arrays have been drawn.
  static_assert(sizeof(Color) == 4 * sizeof(float));
  // With 24 vertices and 10 colours, painted is false and white gets 24 entries, so attribute 2
  // has a value for each vertex.
  const bool painted = colors.size() == data.vertices.size();
  const std::vector<Color> white(painted ? 0 : data.vertices.size(), Color::White());
  const std::vector<Color>& shades = painted ? colors : white;
  glGenBuffers(1, &colorBuffer_);
  // Attributes 0 and 1 keep vertexBuffer_, because glVertexAttribPointer captured the buffer bound
  // at the time of its call.
  glBindBuffer(GL_ARRAY_BUFFER, colorBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shades.size() * sizeof(Color)), shades.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Color), nullptr);
  glBindVertexArray(0);
}

GlMesh::~GlMesh() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vertexBuffer_);
  glDeleteBuffers(1, &indexBuffer_);
  glDeleteBuffers(1, &colorBuffer_);
}

void GlMesh::Draw() const {
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace engine
