#pragma once
// "KitGallery": every control of the interface kit on one screen, for review and for the
// interface tests — primary, secondary, disabled and icon buttons, a slider, two toggles, a
// focused text field, radial fills of 0, ¼, ½ and 1, rich text, and a button that opens a
// modal ("Canvas/GalleryModal", closed by its CLOSE button). Not reachable from the menu; start
// it with --scene KitGallery.
#include <string_view>

namespace engine {
class Scene;
class SceneLoader;
}  // namespace engine

namespace game {

class KitGalleryScene {
 public:
  static constexpr std::string_view Name = "KitGallery";
  static constexpr std::string_view ModalName = "GalleryModal";
  static constexpr std::string_view IconSprite = "Icons/FireOrb";
  static constexpr std::string_view DiscSprite = "Icons/Disc";

  static void Build(engine::Scene& scene);
  static void Register(engine::SceneLoader& scenes);
};

}  // namespace game
