/*
 * Attaches meshes to renderers, either by loading a named asset through the scene's world or by
 * creating an entity that already carries a built-in mesh and material.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

bool MeshRenderer::SetMeshAsset(std::string_view name) {
  auto asset = GetScene().GetWorld().GetResources().Load<MeshAsset>(name);
  // Returning before the assignment keeps whichever asset was set earlier.
  if (!asset) return false;
  asset_ = std::move(asset);
  return true;
}

Entity& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name, std::shared_ptr<Material> material) {
  Entity& object = scene.CreateEntity(std::move(name));
  object.AddWith<MeshRenderer>([&](MeshRenderer& renderer) {
    renderer.SetMesh(type);
    renderer.SetSharedMaterial(std::move(material));
  });
  return object;
}

}  // namespace engine
