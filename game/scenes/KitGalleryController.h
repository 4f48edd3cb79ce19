#pragma once
// The kit gallery's behaviour: it gives the text field the keyboard when the scene starts,
// opens the modal over the canvas ("<canvas>/GalleryModal", one at a time) and closes it, and
// counts the clicks of the sample buttons so tests can see which ones took a click.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Entity;
class TextField;
}  // namespace engine

namespace game {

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
