#include "game/scenes/BootScene.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "game/online/OnlineServiceRequests.h"
#include "game/shell/GameBootstrap.h"

namespace game {

void BootScene::Build(engine::Scene& scene) {
  // The menus ask the online layer's fence whether a request or a teardown is still running.
  OnlineServiceRequests::InstallPendingRequestSource();
  scene.CreateEntity("GameBootstrap").Add<GameBootstrap>();
}

void BootScene::Register(engine::SceneLoader& scenes) { scenes.Register(std::string(Name), &Build); }

}  // namespace game
