/*
 * Fills the menu scene in a fixed order: canvas, backdrop, buttons, settings panel, online panel,
 * then the controller that receives them all, and audio wiring last. The online panel comes from a
 * builder function, so a caller can swap it or leave it out, while loading by scene name uses the
 * default one.
 */
#include "game/scenes/MainMenuScene.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/ui/Button.h"
#include "game/scenes/AudioWiring.h"
#include "game/scenes/OnlineMenuPanelBuilder.h"
#include "game/presentation/MenuOrvelleBackdrop.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/ui/IOnlineMenuPanel.h"
#include "game/ui/MainMenuController.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SettingsPanelBuilder.h"
#include "game/ui/SettingsPanelController.h"

namespace game {
namespace {

using UI = ProductionUi;

// The buttons the scene file carries under "SafeArea"; the menu replaces them with its own.
struct SceneButtons {
  // Plain pointers to buttons that live in the scene; this struct only carries them from the
  // builder to the controller.
  engine::Button* play = nullptr;
  engine::Button* settings = nullptr;
  engine::Button* quit = nullptr;
  engine::Button* networkPrototype = nullptr;
  engine::Button* online = nullptr;
};

SceneButtons BuildSceneButtons(engine::Entity& safeArea) {
  SceneButtons b;
  // Four buttons share the column at x 390, ordered by y as PLAY 145, ONLINE 20, SETTINGS -90 and
  // QUIT -200; NETWORK stands apart at y -400.
  b.play = &UI::Button(safeArea, "PlayButton", "PLAY", {390.0f, 145.0f}, {460.0f, 105.0f}, {}, true);
  b.settings = &UI::Button(safeArea, "SettingsButton", "SETTINGS", {390.0f, -90.0f}, {460.0f, 90.0f});
  b.quit = &UI::Button(safeArea, "QuitButton", "QUIT", {390.0f, -200.0f}, {460.0f, 75.0f});
  b.networkPrototype = &UI::Button(safeArea, "NetworkPrototypeButton", "NETWORK", {0.0f, -400.0f}, {220.0f, 65.0f});
  b.online = &UI::Button(safeArea, "OnlineButton", "ONLINE", {390.0f, 20.0f}, {460.0f, 90.0f});
  return b;
}

SettingsPanelController& BuildMenuSettingsPanel(engine::Entity& safeArea) {
  return SettingsPanelBuilder::Build(safeArea);
}

// The turning prop behind the menu, in front of the menu camera (which looks along +z from the
// origin), low and tilted toward it so its rings read from above.
void AddMenuBackdrop(engine::Scene& scene) {
  // A missing template gives null, and the menu is then built without its backdrop.
  engine::Entity* prop = engine::BuildFromTemplate(scene, MenuOrvelleBackdrop::TemplateName);
  if (!prop) return;
  prop->GetTransform().SetLocalPosition({0.35f, -2.3f, 12.5f});
  prop->GetTransform().SetLocalRotation(engine::EulerToRotation({-28.0f, 0.0f, 0.0f}));
  prop->Add<MenuOrvelleBackdrop>();
}

}  // namespace

void MainMenuScene::Build(engine::Scene& scene) { Build(scene, &OnlineMenuPanelBuilder::Build); }

void MainMenuScene::Build(engine::Scene& scene, const OnlineMenuBuilder& onlineMenuBuilder) {
  const ScreenCanvas screen = BuildScreenCanvas(scene);
  AddMenuBackdrop(scene);
  const SceneButtons buttons = BuildSceneButtons(*screen.safeArea);
  SettingsPanelController& settings = BuildMenuSettingsPanel(*screen.safeArea);
  // An empty std::function throws when called, so it is tested first and an empty reference is
  // passed on instead.
  const engine::Ref<IOnlineMenuPanel> onlineMenu =
      onlineMenuBuilder ? onlineMenuBuilder(*screen.safeArea) : engine::Ref<IOnlineMenuPanel>();
  // The controller goes on the canvas entity, not the safe area, and needs every part above to
  // exist before it is configured.
  screen.canvas->Add<MainMenuController>().Configure(buttons.play, buttons.settings, buttons.quit, &settings,
                                                      buttons.networkPrototype, buttons.online, onlineMenu);
  WireMenuAudio(scene);
}

void MainMenuScene::Register(engine::SceneLoader& scenes) {
  // The lambda picks the one-argument Build from the two overloads.
  scenes.Register(std::string(Name), [](engine::Scene& scene) { Build(scene); });
}

}  // namespace game
