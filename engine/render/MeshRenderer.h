#pragma once
// Draws one of the built-in meshes, or a mesh asset when one is set, with the object's transform
// (position, rotation, scale).
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/MeshAsset.h"
#include "engine/render/PrimitiveMesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class Entity;
class Scene;

class MeshRenderer : public Renderer {
 public:
  PrimitiveType Mesh() const { return mesh_; }
  void SetMesh(PrimitiveType mesh) { mesh_ = mesh; }

  // The mesh asset drawn instead of the built-in mesh; null draws the built-in one.
  const std::shared_ptr<const MeshAsset>& Asset() const { return asset_; }
  void SetMeshAsset(std::shared_ptr<const MeshAsset> asset) { asset_ = std::move(asset); }
  // Loads the asset by resource name through the scene's world; false (the built-in mesh kept,
  // the reason logged once) when it does not load.
  bool SetMeshAsset(std::string_view name);

 private:
  PrimitiveType mesh_ = PrimitiveType::Cube;
  std::shared_ptr<const MeshAsset> asset_;
};

// A new object named `name` carrying a MeshRenderer of that mesh (and the material, when
// given). No collider is added: the caller adds one when it wants the shape to be solid.
Entity& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name,
                            std::shared_ptr<Material> material = nullptr);

}  // namespace engine
