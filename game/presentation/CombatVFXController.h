#pragma once
// The scene's effect player (pooled strokes and rings). Placeholder: only what the arena view
// calls, until the effect player itself lands.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "game/presentation/CombatStroke.h"

#include <vector>

namespace game {

class CombatVFXController : public engine::Component {
 public:
  // The scene's effect player, or null.
  static CombatVFXController* Instance();

  void OnWake() override;
  void OnDestroyed() override;

  void PlayStroke(CombatStroke shape, const engine::Vec3& origin, const engine::Vec3& destination,
                  const engine::Color& color, float size, float duration);
  // Strokes now playing.
  int ActiveStrokes() const;

 private:
  std::vector<float> endTimes_;
};

}  // namespace game
