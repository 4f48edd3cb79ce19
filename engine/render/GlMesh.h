#pragma once
// One mesh in GPU buffers: a vertex array with position (location 0) and normal (location 1)
// and an index buffer. Needs a current context; deleted with it in scope.
#include <cstdint>

#include "engine/render/PrimitiveMesh.h"

namespace engine {

class GlMesh {
 public:
  explicit GlMesh(const MeshData& data);
  ~GlMesh();
  GlMesh(const GlMesh&) = delete;
  GlMesh& operator=(const GlMesh&) = delete;

  // Binds the vertex array and draws every triangle.
  void Draw() const;
  bool DoubleSided() const { return doubleSided_; }

 private:
  unsigned int vao_ = 0;
  unsigned int vertexBuffer_ = 0;
  unsigned int indexBuffer_ = 0;
  int indexCount_ = 0;
  bool doubleSided_ = false;
};

}  // namespace engine
