#pragma once
// "KitGallery": every control of the interface kit on one screen, for review and for the
// interface tests — primary, secondary, disabled and icon buttons, a slider, two toggles, a
// focused text field, radial fills of 0, ¼, ½ and 1, rich text, and a button that opens a
// modal ("Canvas/GalleryModal", closed by its CLOSE button). Not reachable from the menu; start
// it with --scene KitGallery.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Entity;
class Scene;
class SceneLoader;
class TextField;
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

// Opens and closes the gallery's modal and gives the text field the keyboard when it starts.
class KitGalleryController : public engine::Component {
 public:
  void Configure(engine::Entity* canvas, engine::TextField* field);
  void OnStart() override;

  void OpenModal();
  void CloseModal();
  bool IsModalOpen() const { return modal_.Get() != nullptr; }
  int ButtonClicks() const { return clicks_; }
  void CountClick() { ++clicks_; }

 private:
  engine::Ref<engine::Entity> canvas_;
  engine::Ref<engine::TextField> field_;
  engine::Ref<engine::Entity> modal_;
  int clicks_ = 0;
};

}  // namespace game
