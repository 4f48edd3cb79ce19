#include "game/presentation/BillboardLabel.h"

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

void BillboardLabel::OnWake() { GetTransform().SetLocalPosition(engine::Up * labelHeight); }

void BillboardLabel::Configure(float configuredHeight) {
  labelHeight = std::max(0.0f, configuredHeight);
  GetTransform().SetLocalPosition(engine::Up * labelHeight);
}

}  // namespace game
