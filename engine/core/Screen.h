#pragma once
// The size of what the game draws on, in pixels, and the part of it that is safe for controls
// (away from notches and system bars). Screen coordinates have their origin at the bottom-left
// corner, x to the right and y up. The platform keeps it current (window drawable size); headless
// runs and tests set it themselves. A minimised window reports 0 × 0.
#include <algorithm>

#include "engine/core/World.h"

namespace engine {

struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  bool operator==(const ScreenRect&) const = default;
};

// Whether the display may dim and sleep while the game runs.
enum class SleepTimeout { SystemSetting, NeverSleep };

class Screen {
 public:
  static constexpr int DefaultWidth = 1280;
  static constexpr int DefaultHeight = 720;

  static Screen& Current() { return World::Current().Slot<Screen>(); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Width over height; 1 while the screen has no area, so projections never divide by zero.
  float Aspect() const { return width_ > 0 && height_ > 0 ? float(width_) / float(height_) : 1.0f; }

  // The emulated safe area when one is set (cut to the screen), else the reported one, else the
  // whole screen.
  ScreenRect SafeArea() const {
    if (hasEmulatedSafeArea_) return ClippedToScreen(emulatedSafeArea_);
    return hasSafeArea_ ? safeArea_ : ScreenRect{0.0f, 0.0f, float(width_), float(height_)};
  }

  // Negative sizes count as 0.
  void SetSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
  }
  // Also the way to emulate a phone's inset safe area on desktop (launch options, tests): the
  // desktop platform reports none of its own and never overrides one set here.
  void SetSafeArea(const ScreenRect& area) {
    safeArea_ = area;
    hasSafeArea_ = true;
  }
  void ClearSafeArea() { hasSafeArea_ = false; }
  // A developer's stand-in for a phone's insets on the desktop; it wins over what the platform
  // reports until cleared.
  void SetEmulatedSafeArea(const ScreenRect& area) {
    emulatedSafeArea_ = area;
    hasEmulatedSafeArea_ = true;
  }
  void ClearEmulatedSafeArea() { hasEmulatedSafeArea_ = false; }
  bool HasEmulatedSafeArea() const { return hasEmulatedSafeArea_; }

  SleepTimeout GetSleepTimeout() const { return sleepTimeout_; }
  void SetSleepTimeout(SleepTimeout timeout) { sleepTimeout_ = timeout; }

 private:
  ScreenRect ClippedToScreen(const ScreenRect& r) const {
    const float x0 = std::clamp(r.x, 0.0f, float(width_));
    const float y0 = std::clamp(r.y, 0.0f, float(height_));
    const float x1 = std::clamp(r.x + std::max(r.width, 0.0f), x0, float(width_));
    const float y1 = std::clamp(r.y + std::max(r.height, 0.0f), y0, float(height_));
    return ScreenRect{x0, y0, x1 - x0, y1 - y0};
  }

  int width_ = DefaultWidth;
  int height_ = DefaultHeight;
  ScreenRect safeArea_{};
  bool hasSafeArea_ = false;
  ScreenRect emulatedSafeArea_{};
  bool hasEmulatedSafeArea_ = false;
  SleepTimeout sleepTimeout_ = SleepTimeout::SystemSetting;
};

}  // namespace engine
