/*
 * Polls the participant's impact each frame and rewrites the label when the rounded figure
 * changes; the remembered figure starts at −1, so a first reading of 0 is still written.
 */
#include "game/ui/ImpactReadout.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/ui/Label.h"
#include "game/gameplay/participant/PlayerImpact.h"

namespace game {

std::string ImpactReadout::Text(std::int64_t percent) { return "IMPACT " + std::to_string(percent) + "%"; }

void ImpactReadout::OnStart() {
  if (!impact) Owner().SetActive(false);
}

void ImpactReadout::OnFrame() {
  const PlayerImpact* source = impact.Get();
  engine::Label* label = text.Get();
  if (!source || !label) return;
  const float value = source->CurrentImpact();
  // In the default rounding mode 12.5 gives 12 and 13.5 gives 14. NaN and infinity show as 0,
  // since converting them to an integer is undefined.
  const std::int64_t percent = std::isfinite(value) ? static_cast<std::int64_t>(std::nearbyint(value)) : 0;
  if (percent == shown_) return;
  shown_ = percent;
  label->SetText(Text(percent));
}

}  // namespace game
