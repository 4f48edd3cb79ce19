#include "game/scenes/MainMenuScene.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/scenes/MainMenuActions.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/ui/ProductionUi.h"

namespace game {

void MainMenuScene::Build(engine::Scene& scene) {
  using UI = ProductionUi;
  const ScreenCanvas screen = BuildScreenCanvas(scene);
  scene.CreateEntity("MainMenu").Add<MainMenuActions>();

  engine::Image& menu = UI::Panel(*screen.safeArea, "ProductionMenu", {}, {}, UI::Background);
  UI::Stretch(menu.Rect());
  engine::UiRect& home = UI::Rect(menu.Owner(), "HomeScreen", {}, {});
  UI::Stretch(home);
  engine::Entity& h = home.Owner();

  engine::Label& brand = UI::Label(h, "Brand", "ORVELLE\nSKORRUN", {-340.0f, 100.0f}, {620.0f, 240.0f}, 76.0f,
                                   engine::TextAlignment::MiddleLeft);
  brand.SetColor(UI::Accent);
  brand.SetBold(true);
  UI::Label(h, "Tagline", "Outplay. Outlast.\nBe the last wizard standing.", {-340.0f, -100.0f}, {620.0f, 120.0f},
            30.0f, engine::TextAlignment::MiddleLeft)
      .SetColor(UI::Muted);
  UI::Label(h, "Rules", "2–4 players  •  First to 5 wins\nOffline against three bots", {-340.0f, -235.0f},
            {620.0f, 100.0f}, 24.0f, engine::TextAlignment::MiddleLeft);

  UI::Panel(h, "Divider", {60.0f, -10.0f}, {3.0f, 500.0f}, UI::Surface).SetHitTarget(false);

  UI::Button(h, "PlayButton", "PLAY", {390.0f, 60.0f}, {460.0f, 105.0f}, &MainMenuActions::Play, true);
  UI::Button(h, "QuitButton", "QUIT", {390.0f, -75.0f}, {460.0f, 75.0f}, &MainMenuActions::Quit, false);
}

void MainMenuScene::Register(engine::SceneLoader& scenes) { scenes.Register(std::string(Name), &Build); }

}  // namespace game
