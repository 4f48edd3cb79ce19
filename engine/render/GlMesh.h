#pragma once
// One mesh in GPU buffers: a vertex array with position (location 0), normal (location 1) and
// vertex colour (location 2; white for a mesh without colours), and an index buffer. Needs a
// current context; deleted with it in scope.
#include <cstdint>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/PrimitiveMesh.h"

namespace engine {

class GlMesh {
 public:
  // `colors`: one per vertex; any other count draws white.
  explicit GlMesh(const MeshData& data, const std::vector<Color>& colors = {});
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
  unsigned int colorBuffer_ = 0;
  int indexCount_ = 0;
  bool doubleSided_ = false;
};

}  // namespace engine
