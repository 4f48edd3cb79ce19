#include "game/scenes/MainMenuScene.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/Color.h"
#include "game/scenes/MenuKeyShortcuts.h"

namespace game {
namespace {

constexpr engine::Color MenuBackground{0.07f, 0.08f, 0.13f, 1.0f};

}  // namespace

void MainMenuScene::Build(engine::Scene& scene) {
  auto& camera = scene.CreateEntity("Main Camera");
  camera.AddWith<engine::Camera>([](engine::Camera& c) {
    c.SetClearFlags(engine::CameraClear::SolidColor);
    c.SetBackgroundColor(MenuBackground);
  });
  scene.CreateEntity("MenuKeys").Add<MenuKeyShortcuts>();
}

void MainMenuScene::Register(engine::SceneLoader& scenes) { scenes.Register(std::string(Name), &Build); }

}  // namespace game
