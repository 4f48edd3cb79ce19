/*
 * Assembles the settings panel's entities from the kit's primitives and hands the finished
 * controls to a controller. Build opens a modal, stretches a content rectangle over its safe area
 * and fills it at the heights the controller declares. The two row helpers give sliders and
 * toggles the parents and "Label" children that the controller's layout and copying look for.
 * Passing the references wires nothing; the controller does that when it starts or is shown.
 */
#include "game/ui/SettingsPanelBuilder.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiRect.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelController.h"

namespace game {
namespace {

using engine::Entity;
using engine::Vec2;
using UI = ProductionUi;

constexpr float RowWidth = 900.0f;
// Taken about its centre, a label 430 wide at -235 spans -450 to -20: it begins at the row's left
// edge and ends before the slider, which spans 0 to 450.
constexpr float LabelX = -235.0f;
constexpr Vec2 LabelSize{430.0f, 60.0f};
constexpr float LabelFont = 28.0f;
constexpr engine::Color Clear{0.0f, 0.0f, 0.0f, 0.0f};

void RowLabel(Entity& row, std::string_view text) {
  engine::Label& label = UI::Label(row, "Label", std::string(text), {LabelX, 0.0f}, LabelSize, LabelFont,
                                   engine::TextAlignment::MiddleLeft);
  label.SetBold(true);
}

// The slider sits on a child of the row, not on the row itself. The controller moves and copies
// the slider's parent, so the label travels with it.
engine::Slider& SliderRow(Entity& content, std::string name, std::string_view text, float y) {
  Entity& row = UI::Rect(content, std::move(name), {0.0f, y}, {RowWidth, 90.0f}).Owner();
  RowLabel(row, text);

  // The slider's own rectangle takes the pointer; the track, fill and handle only show it.
  engine::Image& hit = UI::Panel(row, "Slider", {225.0f, 0.0f}, {450.0f, 60.0f}, Clear);
  Entity& s = hit.Owner();
  engine::Image& track = UI::Panel(s, "Track", {}, {}, UI::Surface);
  // Anchored to both side edges with no extra width, the track follows the slider's rectangle;
  // only its height is fixed.
  track.Rect().SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
  track.Rect().SetSizeDelta({0.0f, 14.0f});
  track.SetHitTarget(false);
  engine::Image& fill = UI::Panel(s, "Fill", {}, {}, UI::Accent);
  fill.Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  fill.Rect().SetSizeDelta({0.0f, 14.0f});
  fill.SetHitTarget(false);
  engine::Image& handle = UI::Panel(s, "Handle", {}, {28.0f, 48.0f}, UI::Ink);
  handle.SetHitTarget(false);

  auto& slider = s.Add<engine::Slider>();
  slider.SetFill(&fill.Rect());
  slider.SetHandle(&handle.Rect());
  slider.SetTargetVisual(&handle);
  return slider;
}

// Here the toggle sits on the row entity itself, so the controller moves and copies the toggle's
// owner, not its parent.
engine::Toggle& ToggleRow(Entity& content, std::string name, std::string_view text, float y) {
  // The whole row takes the click; the box shows the state.
  engine::Image& hit = UI::Panel(content, std::move(name), {0.0f, y}, {RowWidth, 64.0f}, Clear);
  Entity& row = hit.Owner();
  RowLabel(row, text);
  // Centred at 422 and 56 wide, the box ends at 450, the row's right edge.
  engine::Image& box = UI::Panel(row, "Box", {422.0f, 0.0f}, {56.0f, 56.0f}, UI::Surface);
  box.SetHitTarget(false);
  engine::Image& check = UI::Panel(box.Owner(), "Checkmark", {}, {34.0f, 34.0f}, UI::Accent);
  check.SetHitTarget(false);

  auto& toggle = row.Add<engine::Toggle>();
  toggle.SetTargetVisual(&box);
  toggle.SetCheckmark(&check);
  return toggle;
}

}  // namespace

SettingsPanelController& SettingsPanelBuilder::Build(Entity& parent, const SettingsPanelOptions& options) {
  using C = SettingsPanelController;
  engine::UiRect& safeArea = UI::Modal(parent, options.name, options.sortingOrder);
  // Modal hands back the safe-area rectangle; its parent is the whole panel, which has to carry
  // the controller and be hidden as one.
  Entity& panel = safeArea.Owner().GetTransform().Parent()->Owner();
  engine::UiRect& contentRect = UI::Rect(safeArea.Owner(), "Content", {}, {});
  UI::Stretch(contentRect);
  Entity& content = contentRect.Owner();

  engine::Label& title = UI::Label(content, "Title", std::string(Title), {0.0f, 250.0f}, {600.0f, 80.0f}, 52.0f);
  title.SetBold(true);
  title.SetColor(UI::Accent);

  C::Controls controls;
  controls.panel = &panel;
  controls.masterVolume = &SliderRow(content, "MasterVolume", MasterVolumeLabel, C::MasterVolumeY);
  controls.sfxVolume = &SliderRow(content, "SfxVolume", SfxVolumeLabel, C::SfxVolumeY);
  // When skipped, both pointers stay null, which is what EnsureMusicControls tests before it
  // copies.
  if (options.musicControls) {
    controls.musicVolume = &SliderRow(content, "MusicVolume", MusicVolumeLabel, C::MusicVolumeY);
    controls.musicEnabled = &ToggleRow(content, "MusicEnabled", MusicEnabledLabel, C::MusicEnabledY);
  }
  controls.haptics = &ToggleRow(content, "HapticsEnabled", HapticsLabel, C::HapticsY);
  controls.cameraShake = &ToggleRow(content, "CameraShakeEnabled", CameraShakeLabel, C::CameraShakeY);
  controls.closeButton =
      &UI::Button(content, "CloseButton", std::string(CloseLabel), {0.0f, C::CloseButtonY}, C::CloseButtonSize);

  auto& controller = panel.Add<SettingsPanelController>();
  controller.SetControls(controls);
  panel.SetActive(false);
  return controller;
}

}  // namespace game
