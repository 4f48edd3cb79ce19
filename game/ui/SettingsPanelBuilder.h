#pragma once
// The settings panel as a screen's scene file holds it, for every screen with a menu (the main
// menu, the offline pause menu, the online match menu):
//
//   <root canvas>/SettingsPanel          full-screen cover in the kit's Background that takes
//                                        every pointer (its own canvas, drawn above the menu),
//                                        with the SettingsPanelController; built hidden
//     SafeArea/Content                   the device's safe area; the controls, centre-anchored:
//       Title                            "SETTINGS"
//       MasterVolume, SfxVolume, MusicVolume    rows: "Label" text and "Slider"
//                                               (with "Track", "Fill", "Handle")
//       MusicEnabled, HapticsEnabled, CameraShakeEnabled   toggles: "Label" text and "Box"
//                                                          (with "Checkmark")
//       CloseButton                      "CLOSE", a secondary kit button
//
// The panel is made under the root canvas above `parent` (so a menu that hides its own screens
// never hides it). Without music controls the controller makes them from their neighbours when
// the panel is first shown.
#include <string>
#include <string_view>

namespace engine {
class Entity;
}

namespace game {

class SettingsPanelController;

struct SettingsPanelOptions {
  std::string name = "SettingsPanel";
  // False leaves out the music slider and switch (the controller copies them in).
  bool musicControls = true;
  // Drawing and pointer order of the panel's canvas: above the menus it covers.
  int sortingOrder = 40;
};

class SettingsPanelBuilder {
 public:
  static constexpr std::string_view ContentPath = "SafeArea/Content";
  static constexpr std::string_view Title = "SETTINGS";
  static constexpr std::string_view MasterVolumeLabel = "MASTER VOLUME";
  static constexpr std::string_view SfxVolumeLabel = "EFFECTS VOLUME";
  static constexpr std::string_view MusicVolumeLabel = "MUSIC VOLUME";
  static constexpr std::string_view MusicEnabledLabel = "MUSIC ENABLED";
  static constexpr std::string_view HapticsLabel = "VIBRATION";
  static constexpr std::string_view CameraShakeLabel = "CAMERA SHAKE";
  static constexpr std::string_view CloseLabel = "CLOSE";

  static SettingsPanelController& Build(engine::Entity& parent, const SettingsPanelOptions& options = {});
};

}  // namespace game
