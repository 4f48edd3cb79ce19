#pragma once
// Draws one of the built-in meshes with the object's transform (position, rotation, scale).
#include <string>

#include "engine/render/PrimitiveMesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class Entity;
class Scene;

class MeshRenderer : public Renderer {
 public:
  PrimitiveType Mesh() const { return mesh_; }
  void SetMesh(PrimitiveType mesh) { mesh_ = mesh; }

 private:
  PrimitiveType mesh_ = PrimitiveType::Cube;
};

// A new object named `name` carrying a MeshRenderer of that mesh (and the material, when
// given). No collider is added: the caller adds one when it wants the shape to be solid.
Entity& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name,
                            std::shared_ptr<Material> material = nullptr);

}  // namespace engine
