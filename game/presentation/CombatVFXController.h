#pragma once
// The scene's effect player (stand-in: only the calls the participant overlays make of it).
// Instance is the one of the current world, set when it wakes and cleared when it goes.
// PlayStroke keeps each stroke's end on game time so ActiveStrokes reads what is still playing.
#include <array>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "game/presentation/CombatStroke.h"

namespace game {

class CombatVFXController : public engine::Component {
 public:
  std::shared_ptr<engine::Material> ringMaterial;

  static CombatVFXController* Instance();

  void OnWake() override;
  void OnDestroyed() override;

  const std::shared_ptr<engine::Material>& RingMaterial() const { return ringMaterial; }
  void Configure(std::shared_ptr<engine::Material> configuredRingMaterial) {
    ringMaterial = std::move(configuredRingMaterial);
  }
  int StrokeCapacity() const { return static_cast<int>(strokeEnds_.size()); }
  int ActiveStrokes() const;
  void PlayStroke(CombatStroke shape, const engine::Vec3& origin, const engine::Vec3& destination,
                  const engine::Color& color, float size, float duration);

 private:
  std::array<float, 32> strokeEnds_{};
  int nextStroke_ = 0;
};

}  // namespace game
