#include "engine/render/MeshRenderer.h"

#include "engine/core/Scene.h"

namespace engine {

Entity& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name, std::shared_ptr<Material> material) {
  Entity& object = scene.CreateEntity(std::move(name));
  object.AddWith<MeshRenderer>([&](MeshRenderer& renderer) {
    renderer.SetMesh(type);
    renderer.SetSharedMaterial(std::move(material));
  });
  return object;
}

}  // namespace engine
