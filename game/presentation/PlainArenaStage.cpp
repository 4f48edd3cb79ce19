#include "game/presentation/PlainArenaStage.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "game/presentation/PlainArenaFraming.h"
#include "game/presentation/PlainPalette.h"

namespace game {

engine::Camera& PlainArenaStage::Build(engine::Scene& scene) {
  auto& object = scene.CreateEntity("Main Camera");
  object.GetTransform().SetPositionAndRotation(Eye, engine::LookRotation(LookAt - Eye));
  auto& camera = object.AddWith<engine::Camera>([](engine::Camera& c) {
    c.SetFieldOfView(FieldOfView);
    c.SetClipPlanes(0.5f, 200.0f);
    // The sky is the Void's colour, which the arena view sets per theme.
    c.SetClearFlags(engine::CameraClear::Skybox);
  });
  object.AddWith<PlainArenaFraming>([](PlainArenaFraming& f) { f.wideFieldOfView = FieldOfView; });
  Light(scene);
  return camera;
}

void PlainArenaStage::Light(engine::Scene& scene) {
  auto& settings = scene.GetWorld().Slot<engine::RenderSettings>();
  settings.skybox.reset();
  settings.skyColor = PlainPalette::Void;
  // Low from the front left, so the wizards' faces toward the camera are lit.
  settings.sunDirection = {0.35f, -0.8f, 0.45f};
  settings.sunColor = PlainPalette::Sun;
  settings.sunIntensity = 0.95f;
  settings.ambientSky = PlainPalette::AmbientSky;
  settings.ambientGround = PlainPalette::AmbientGround;
}

}  // namespace game
