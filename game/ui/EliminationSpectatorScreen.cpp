/*
 * Builds the knock-out card and the spectator bar as one canvas and hands them to the spectator
 * controller. The component keeps no state of its own: the controller receives the two panels and
 * the label, and decides when they show. Button clicks travel back to the controller through a
 * weak reference. There is no check for an earlier build, so each call makes another root and
 * points the controller at the new one.
 */
#include "game/ui/EliminationSpectatorScreen.h"

#include <functional>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"

namespace game {
namespace {

using engine::Vec2;

engine::Label& Text(engine::Entity& parent, const char* name, const char* value, Vec2 position, Vec2 size, float px,
                    bool bold, const engine::Color& color = ProductionUi::Ink) {
  engine::Label& label = ProductionUi::Label(parent, name, value, position, size, px);
  label.SetBold(bold);
  label.SetColor(color);
  return label;
}

// The dim layer covers the whole screen, notches included; the card sits in its middle.
engine::Entity& BuildChoice(engine::Entity& root, const std::function<void()>& spectate,
                            const std::function<void()>& leave) {
  engine::Image& dim = ProductionUi::Panel(root, "EliminatedChoice", {}, {}, EliminationSpectatorScreen::DimColor);
  ProductionUi::Stretch(dim.Rect());
  engine::Image& card = ProductionUi::Panel(dim.Owner(), "Card", {0.0f, 0.0f}, {920.0f, 430.0f}, ProductionUi::Background);
  Text(card.Owner(), "Title", "YOU WERE KNOCKED OUT", {0.0f, 125.0f}, {820.0f, 80.0f}, 48.0f, true);
  Text(card.Owner(), "Help", "Keep watching the fight or leave this match.", {0.0f, 48.0f}, {760.0f, 55.0f}, 25.0f,
       false, ProductionUi::Muted);
  // The buttons are 380 wide and centred 215 to either side of the card's middle, which leaves a
  // gap of 50 between them and 55 to the card's edges.
  ProductionUi::Button(card.Owner(), "Spectate", "SPECTATE MATCH", {-215.0f, -92.0f}, {380.0f, 96.0f}, spectate, true);
  ProductionUi::Button(card.Owner(), "Leave", "LEAVE MATCH", {215.0f, -92.0f}, {380.0f, 96.0f}, leave, false);
  return dim.Owner();
}

// The top of the screen belongs to the HUD's round and score box (and the knock-out messages
// under it), so the bar sits at the bottom centre, above the online spell levels and between
// the touch stick and the aim buttons.
engine::Entity& BuildBar(engine::Entity& safeArea, engine::Label*& watching, const std::function<void()>& leave) {
  // The panel is created without a position or size because Place sets both, together with the
  // bottom-centre anchor.
  engine::Image& bar = ProductionUi::Panel(safeArea, "SpectatorBar", {}, {}, EliminationSpectatorScreen::BarColor);
  ProductionUi::Place(bar.Rect(), EliminationSpectatorScreen::BarAnchor, EliminationSpectatorScreen::BarPosition,
                      EliminationSpectatorScreen::BarSize);
  // On the 820 wide bar the label spans -385 to 135 and the button 195 to 385, so both keep 25
  // from the edges and 60 from each other. The text is only a starting value; the label goes out
  // through the parameter so the controller can reach it.
  watching = &Text(bar.Owner(), "Watching", "SPECTATING", {-125.0f, 0.0f}, {520.0f, 58.0f}, 26.0f, true);
  ProductionUi::Button(bar.Owner(), "Leave", "LEAVE", {290.0f, 0.0f}, {190.0f, 62.0f}, leave, false);
  return bar.Owner();
}

}  // namespace

void EliminationSpectatorScreen::BuildSpectatorScreen(EliminationSpectatorController& controller) {
  engine::Scene& scene = GetScene();
  // The event system belongs to the whole scene, so one is created only when no other screen has
  // brought it.
  if (!scene.FindFirst<engine::UiEventSystem>()) scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  engine::Entity& root = scene.CreateEntity(std::string(RootName));
  root.Add<engine::Canvas>().SetSortingOrder(SortingOrder);
  root.Add<engine::UiRaycaster>();
  engine::UiRect& safeArea = ProductionUi::Rect(root, std::string(ProductionUi::SafeAreaName), {}, {});
  ProductionUi::Stretch(safeArea);
  safeArea.Owner().Add<SafeAreaPanel>();

  // The buttons sit under a separate root and may outlive the controller. The reference then gives
  // null and a click does nothing, where a captured raw pointer would dangle.
  engine::Ref<EliminationSpectatorController> flow(&controller);
  const std::function<void()> spectate = [flow] {
    if (EliminationSpectatorController* c = flow.Get()) c->BeginSpectating();
  };
  const std::function<void()> leave = [flow] {
    if (EliminationSpectatorController* c = flow.Get()) c->LeaveMatch();
  };
  // The card hangs on the root so its dim layer can ignore the safe area, while the bar below goes
  // inside it.
  engine::Entity& choice = BuildChoice(root, spectate, leave);
  engine::Label* watching = nullptr;
  engine::Entity& bar = BuildBar(safeArea.Owner(), watching, leave);
  // Hidden before the controller gets them, so neither panel shows until it asks for one.
  choice.SetActive(false);
  bar.SetActive(false);

  controller.choicePanel = &choice;
  controller.spectatorBar = &bar;
  controller.spectatorLabel = watching;
}

}  // namespace game
