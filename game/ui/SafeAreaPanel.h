#pragma once
// Keeps its object's rectangle inside the device's safe area (notches, rounded corners, system
// bars): the anchors span the safe area as fractions of the screen, offsets zero. It applies the
// area when enabled, and again in any frame the area or the screen size changed. A screen
// without area (a minimised window) leaves the anchors as they were.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Screen.h"

namespace engine {
class UiRect;
}

namespace game {

class SafeAreaPanel : public engine::Component {
 public:
  void OnWake() override;
  void OnEnabled() override;
  void OnFrame() override;
  // A copy applies the safe area afresh.
  std::unique_ptr<engine::Component> Clone() const override;

  // Fits the rectangle to the current safe area; unless `force`, only when it or the screen
  // size differs from the last one applied.
  void ApplySafeArea(bool force);

  engine::UiRect* Panel() const { return panel_.Get(); }
  const engine::ScreenRect& LastSafeArea() const { return lastSafeArea_; }
  std::int32_t LastScreenWidth() const { return lastScreenWidth_; }
  std::int32_t LastScreenHeight() const { return lastScreenHeight_; }

 private:
  engine::Ref<engine::UiRect> panel_;
  engine::ScreenRect lastSafeArea_{};
  std::int32_t lastScreenWidth_ = 0;
  std::int32_t lastScreenHeight_ = 0;
};

}  // namespace game
