#pragma once
// Tints a participant's renderers: identity accent, impact pulse, hit flashes.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Renderer.h"

namespace game {

class ParticipantVisualFeedback : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Renderer>> participantRenderers;

  void Configure(const std::vector<engine::Ref<engine::Renderer>>& configuredRenderers);
  void SetIdentityColor(const engine::Color& accent);
};

}  // namespace game
