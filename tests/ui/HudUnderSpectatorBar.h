#pragma once
// What of a HUD the spectator bar would cover: every shown piece under `hudRoot` (a text with
// something to say, a filled panel or a button) whose screen box meets the bar's, by path.
// Layers stretched over the whole safe area are not pieces and are left out.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "tests/support/UiDriver.h"

namespace testsupport {

inline std::vector<std::string> HudUnderSpectatorBar(engine::Scene& scene, std::string_view hudRoot,
                                                     const engine::UiBox& bar, const engine::UiBox& safe) {
  const auto meets = [](const engine::UiBox& a, const engine::UiBox& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  const auto covers = [](const engine::UiBox& box, const engine::UiBox& area) {
    return box.width >= area.width - 1.0f && box.height >= area.height - 1.0f;
  };
  std::vector<std::string> covered;
  for (engine::UiRect* rect : scene.FindAll<engine::UiRect>()) {
    engine::Entity& owner = rect->Owner();
    if (!owner.ActiveInHierarchy()) continue;
    const std::string path = UiDriver::PathOf(owner);
    if (path.rfind(hudRoot, 0) != 0) continue;
    const auto* label = owner.Find<engine::Label>();
    const bool piece = (label && !label->Text().empty()) || owner.Find<engine::Image>() || owner.Find<engine::Button>();
    const engine::UiBox box = rect->ScreenBox();
    if (!piece || covers(box, safe)) continue;
    if (meets(box, bar)) covered.push_back(path);
  }
  return covered;
}

}  // namespace testsupport
