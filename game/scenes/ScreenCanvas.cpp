/*
 * Lays out the empty shell of a screen scene and returns its two attachment points, the canvas and
 * the safe area inside it. Nothing existing is looked up, so a second call on the same scene
 * creates a second camera, canvas and event system.
 */
#include "game/scenes/ScreenCanvas.h"

#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"

namespace game {

ScreenCanvas BuildScreenCanvas(engine::Scene& scene) {
  auto& camera = scene.CreateEntity("Main Camera");
  camera.AddWith<engine::Camera>([](engine::Camera& c) {
    c.SetClearFlags(engine::CameraClear::SolidColor);
    c.SetBackgroundColor(ProductionUi::Background);
  });
  ScreenCanvas built;
  built.canvas = &scene.CreateEntity("Canvas");
  built.canvas->Add<engine::Canvas>();
  built.canvas->Add<engine::UiRaycaster>();
  scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();

  engine::UiRect& safeArea = ProductionUi::Rect(*built.canvas, std::string(ProductionUi::SafeAreaName), {}, {});
  ProductionUi::Stretch(safeArea);
  safeArea.Owner().Add<SafeAreaPanel>();
  built.safeArea = &safeArea.Owner();
  return built;
}

}  // namespace game
