/*
 * Opens and closes one modal at a time over the canvas handed in by Configure, which must run
 * before OnStart for the text field to get the focus. The modal's reference doubles as the open
 * state: OpenModal sets it and refuses to run while it is alive, and CloseModal clears it.
 */
#include "game/scenes/KitGalleryController.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/KitGalleryScene.h"
#include "game/ui/ProductionUi.h"

namespace game {

using UI = ProductionUi;

void KitGalleryController::Configure(engine::Entity* canvas, engine::TextField* field) {
  canvas_ = canvas;
  field_ = field;
}

void KitGalleryController::OnStart() {
  if (engine::TextField* field = field_.Get()) field->Focus();
}

void KitGalleryController::OpenModal() {
  engine::Entity* canvas = canvas_.Get();
  if (!canvas || IsModalOpen()) return;
  engine::UiRect& content = UI::Modal(*canvas, std::string(KitGalleryScene::ModalName), 20);
  // UI::Modal returns the content rect, so its parent is what is kept: destroying that takes the
  // whole modal away, not just the card.
  modal_ = &content.GetTransform().Parent()->Owner();
  engine::Entity& c = content.Owner();
  engine::Image& card = UI::Panel(c, "Card", {}, {900.0f, 460.0f}, UI::Surface);
  engine::Label& title = UI::Label(card.Owner(), "Title", "MODAL", {0.0f, 140.0f}, {800.0f, 80.0f}, 52.0f);
  title.SetColor(UI::Accent);
  title.SetBold(true);
  UI::Label(card.Owner(), "Body", "It covers the whole screen and takes every pointer\nuntil it is closed.",
            {0.0f, 20.0f}, {800.0f, 110.0f}, 28.0f)
      .SetColor(UI::Muted);
  UI::Button(card.Owner(), "CloseButton", "CLOSE", {0.0f, -135.0f}, {320.0f, 90.0f}, [this] { CloseModal(); }, true);
}

void KitGalleryController::CloseModal() {
  if (engine::Entity* modal = modal_.Get()) GetScene().Destroy(*modal);
  // Ends the open state at once, whenever the destroyed object actually goes.
  modal_ = nullptr;
}

}  // namespace game
