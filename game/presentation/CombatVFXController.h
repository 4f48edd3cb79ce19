#pragma once
// The scene's effect player: pooled strokes and rings drawn with one shared line material.
// Instance() is the awake effect player of the current world, or null.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace game {

class CombatVFXController : public engine::Component {
 public:
  std::shared_ptr<engine::Material> ringMaterial;

  static CombatVFXController* Instance();
  const std::shared_ptr<engine::Material>& RingMaterial() const { return ringMaterial; }
  void Configure(std::shared_ptr<engine::Material> configuredRingMaterial) {
    ringMaterial = std::move(configuredRingMaterial);
  }

  void OnWake() override;
  void OnDestroyed() override;
};

}  // namespace game
