/*
 * Keeps the renderers given to Configure and paints the accent colour on those whose owner's name
 * marks them as accent parts. SetIdentityColor reaches only renderers configured before it runs.
 */
#include "game/presentation/ParticipantVisualFeedback.h"

#include <string_view>

#include "engine/core/Entity.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace game {

void ParticipantVisualFeedback::Configure(const std::vector<engine::Ref<engine::Renderer>>& configuredRenderers) {
  participantRenderers = configuredRenderers;
}

void ParticipantVisualFeedback::SetIdentityColor(const engine::Color& accent) {
  for (const auto& ref : participantRenderers) {
    engine::Renderer* renderer = ref.Get();
    if (!renderer) continue;
    const std::string_view name = renderer->Owner().Name();
    bool isAccent = false;
    // A case-sensitive substring match: "LeftBand" passes, "band" does not.
    for (const char* word : {"Rune", "Band", "Core", "Orb", "Crest"}) isAccent |= name.find(word) != name.npos;
    if (!isAccent) continue;
    engine::MaterialPropertyBlock block;
    // Loading the current block first preserves its other properties.
    renderer->GetPropertyBlock(block);
    block.SetColor("_BaseColor", accent);
    block.SetColor("_Color", accent);
    renderer->SetPropertyBlock(block);
  }
}

}  // namespace game
