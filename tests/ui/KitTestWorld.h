#pragma once
// A world with the shipped resources, a screen of a chosen size, and the "Canvas" (screen
// canvas with a raycaster), "EventSystem" and "Canvas/SafeArea" every game screen has, driven
// by a manual clock through the UI driver.
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "game/scenes/ScreenCanvas.h"
#include "tests/support/UiDriver.h"

namespace uikit {

struct KitWorld {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};

  explicit KitWorld(int width = 1920, int height = 1080) { world.Slot<engine::Screen>().SetSize(width, height); }

  engine::Scene& GetScene() { return world.GetScene(); }
  engine::Screen& GetScreen() { return world.Slot<engine::Screen>(); }
  void Frame() { app.Frame(1.0 / 60.0); }
};

struct KitScreen : KitWorld {
  game::ScreenCanvas screen;
  explicit KitScreen(int width = 1920, int height = 1080) : KitWorld(width, height) {
    screen = game::BuildScreenCanvas(GetScene());
  }
  engine::Entity& Canvas() { return *screen.canvas; }
  engine::Entity& SafeArea() { return *screen.safeArea; }
};

}  // namespace uikit
