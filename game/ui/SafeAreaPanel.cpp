/*
 * Turns the screen's safe area into anchor fractions for a UiRect on its own entity. Waking finds
 * or adds that rectangle, enabling forces a fit, and each frame compares the screen with the last
 * applied values, so unchanged frames write nothing.
 */
#include "game/ui/SafeAreaPanel.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/UiRect.h"

namespace game {

std::unique_ptr<engine::Component> SafeAreaPanel::Clone() const { return std::make_unique<SafeAreaPanel>(); }

void SafeAreaPanel::OnWake() { panel_ = &Owner().FindOrAdd<engine::UiRect>(); }

void SafeAreaPanel::OnEnabled() { ApplySafeArea(true); }

void SafeAreaPanel::OnFrame() { ApplySafeArea(false); }

void SafeAreaPanel::ApplySafeArea(bool force) {
  engine::UiRect* rect = panel_.Get();
  if (!rect) return;
  const engine::Screen& screen = GetScene().GetWorld().Slot<engine::Screen>();
  const engine::ScreenRect area = screen.SafeArea();
  const std::int32_t width = screen.Width();
  const std::int32_t height = screen.Height();
  if (!force && area == lastSafeArea_ && width == lastScreenWidth_ && height == lastScreenHeight_) return;
  // Returns before the divisions below and before anything is recorded as applied.
  if (width <= 0 || height <= 0) return;
  const float w = float(width);
  const float h = float(height);
  // With x 100 and width 1800 on a screen 2000 wide, the anchors run from 0.05 to 0.95.
  rect->SetAnchors({area.x / w, area.y / h}, {(area.x + area.width) / w, (area.y + area.height) / h});
  rect->SetOffsetMin({0.0f, 0.0f});
  rect->SetOffsetMax({0.0f, 0.0f});
  lastSafeArea_ = area;
  lastScreenWidth_ = width;
  lastScreenHeight_ = height;
}

}  // namespace game
