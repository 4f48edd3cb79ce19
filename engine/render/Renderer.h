#pragma once
// Base of every component that draws: a shared material, a per-renderer property block and the
// shadow flags (kept for the scenes that set them; this renderer draws no shadows). A renderer
// draws while it is enabled and its object is active. Renderers keep their data headless too:
// nothing here touches the graphics device.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace engine {

class Renderer : public Component {
 public:
  // Null means the built-in default (white lit for meshes, white unlit for lines).
  const std::shared_ptr<Material>& SharedMaterial() const { return sharedMaterial_; }
  void SetSharedMaterial(std::shared_ptr<Material> material) { sharedMaterial_ = std::move(material); }

  // Copies the block in or out; an empty block removes the overrides.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = propertyBlock_; }
  bool HasPropertyBlock() const { return !propertyBlock_.IsEmpty(); }
  const MaterialPropertyBlock& PropertyBlock() const { return propertyBlock_; }

  bool CastShadows() const { return castShadows_; }
  void SetCastShadows(bool cast) { castShadows_ = cast; }
  bool ReceiveShadows() const { return receiveShadows_; }
  void SetReceiveShadows(bool receive) { receiveShadows_ = receive; }

 private:
  std::shared_ptr<Material> sharedMaterial_;
  MaterialPropertyBlock propertyBlock_;
  bool castShadows_ = true;
  bool receiveShadows_ = true;
};

}  // namespace engine
