#pragma once
// Drives the settings panel a screen provides: three volume sliders (master, effects, music),
// three switches (music, vibration, camera shake) and a close button. It lays the controls
// out, copies the two music controls from their neighbours when the screen lacks them, keeps
// the controls in step with GameSettings and writes every change of a control to the store at
// once (the store raises Changed during a drag). The disk save (GameSettings::Commit) happens
// when the panel hides, when the controller is destroyed, and when the application pauses or
// quits while the controller runs.
//
// Expected structure: each slider sits in a row of its own (the slider's parent, a rect) that
// also holds a text child "Label"; each toggle has a text child "Label"; the panel may carry an
// image. Missing controls are skipped.
//
// Fitting: when the rectangle that holds the controls (their parent, kept in the safe area) is
// shorter or narrower than the layout needs (a 20:9 phone's canvas is 966 units tall, a bottom
// inset takes more), everything under it is scaled down uniformly about its centre (positions,
// sizes, text sizes) until the layout fits with FitMargin to spare. It is never scaled up, is
// undone before every layout, and follows the safe area while the panel is open; the positions
// below hold unscaled otherwise.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Color.h"

namespace engine {
class Button;
class Entity;
class Label;
class Slider;
class Toggle;
class UiRect;
}  // namespace engine

namespace game {

class SettingsPanelController : public engine::Component {
 public:
  // Anchored y of each control (x is always 0).
  static constexpr float MasterVolumeY = 145.0f;
  static constexpr float SfxVolumeY = 30.0f;
  static constexpr float MusicVolumeY = -85.0f;
  static constexpr float MusicEnabledY = -195.0f;
  static constexpr float HapticsY = -275.0f;
  static constexpr float CameraShakeY = -355.0f;
  static constexpr float CloseButtonY = -455.0f;
  static constexpr engine::Vec2 CloseButtonSize{400.0f, 78.0f};
  // Kept free above and below the layout when it is fitted into a short panel.
  static constexpr float FitMargin = 12.0f;

  // The scene's references, as a scene file would set them (no layout or wiring happens).
  struct Controls {
    engine::Entity* panel = nullptr;  // the controller's own object when null
    engine::Slider* masterVolume = nullptr;
    engine::Slider* sfxVolume = nullptr;
    engine::Slider* musicVolume = nullptr;
    engine::Toggle* musicEnabled = nullptr;
    engine::Toggle* haptics = nullptr;
    engine::Toggle* cameraShake = nullptr;
    engine::Button* closeButton = nullptr;
  };
  void SetControls(const Controls& controls);

  // The panel exists and is active.
  bool IsOpen() const;
  // Ensures the music controls, lays out, wires, refreshes from the store, activates the panel.
  void Show();
  // Deactivates the panel (when there is one) and commits the settings, open or not.
  void Hide();
  // Stores the references, then ensures, lays out, wires, refreshes and hides.
  void Configure(engine::Entity* panel, engine::Slider* masterVolume, engine::Slider* sfxVolume,
                 engine::Slider* musicVolume, engine::Toggle* musicEnabled, engine::Toggle* haptics,
                 engine::Toggle* cameraShake, engine::Button* closeButton);

  // Change handlers: ignored while refreshing, else they set the store's value.
  void SetMasterVolume(float value);
  void SetSfxVolume(float value);
  void SetMusicVolume(float value);
  void SetMusicEnabled(bool value);
  void SetHapticsEnabled(bool value);
  void SetCameraShakeEnabled(bool value);

  engine::Entity* Panel() const { return panel_.Get(); }
  engine::Slider* MasterVolumeSlider() const { return master_.Get(); }
  engine::Slider* SfxVolumeSlider() const { return sfx_.Get(); }
  engine::Slider* MusicVolumeSlider() const { return music_.Get(); }
  engine::Toggle* MusicEnabledToggle() const { return musicEnabled_.Get(); }
  engine::Toggle* HapticsToggle() const { return haptics_.Get(); }
  engine::Toggle* CameraShakeToggle() const { return cameraShake_.Get(); }
  engine::Button* CloseButton() const { return close_.Get(); }
  bool Refreshing() const { return refreshing_; }
  // The uniform scale the last fit applied (1 when the layout fits as it is).
  float ContentScale() const { return scale_; }

  void OnWake() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroyed() override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;

 private:
  // What a fit changed, to undo it before the next layout.
  struct ScaledRect {
    engine::Ref<engine::UiRect> rect;
    engine::Vec2 position, size;
  };
  struct ScaledLabel {
    engine::Ref<engine::Label> label;
    float fontSize = 0.0f, outline = 0.0f;
    engine::Color outlineColor;
  };

  void EnsureMusicControls();
  void LayOut();
  void WireControls(bool subscribe);
  void Refresh();
  void Unfit();
  void Fit();
  engine::Entity* ContentRoot() const;
  engine::Vec2 AvailableArea() const;

  engine::Ref<engine::Entity> panel_;
  engine::Ref<engine::Slider> master_, sfx_, music_;
  engine::Ref<engine::Toggle> musicEnabled_, haptics_, cameraShake_;
  engine::Ref<engine::Button> close_;
  bool refreshing_ = false;
  std::vector<std::function<void()>> unsubscribe_;  // one per handler added
  std::vector<ScaledRect> scaledRects_;
  std::vector<ScaledLabel> scaledLabels_;
  float scale_ = 1.0f;
  engine::Vec2 fittedArea_{-1.0f};
};

}  // namespace game
