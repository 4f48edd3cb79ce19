/*
 * Sets up a world in which widgets can be laid out, drawn and pointed at, then adds them one call
 * at a time. The builders stack: a rectangle entity comes first, an image goes on that same
 * entity, and a button goes on top of the image. Each returns the component it added last, whose
 * Owner() can serve as the parent of the next widget.
 */
#pragma once
// A world with a screen canvas ("Canvas", with a raycaster) and an event system, driven by a
// manual clock through the UI driver.
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "tests/support/UiDriver.h"

namespace uitest {

struct UiScene {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  // Members are built in this order and destroyed in reverse, so the scope, application and driver
  // go before the world they were given.
  engine::World::Scope scope{world};
  engine::Application app{world};
  testsupport::UiDriver driver{app};
  engine::Entity* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;

  explicit UiScene(int width = 1920, int height = 1080) {
    world.Slot<engine::Screen>().SetSize(width, height);
    engine::Scene& scene = world.GetScene();
    canvasObject = &scene.CreateEntity("Canvas");
    canvas = &canvasObject->Add<engine::Canvas>();
    canvasObject->Add<engine::UiRaycaster>();
    scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  }

  engine::Scene& GetScene() { return world.GetScene(); }

  // A rectangle anchored at `anchor` of its parent, pivot centred.
  engine::UiRect& Rect(const std::string& name, engine::Entity& parent, engine::Vec2 position, engine::Vec2 size,
                       engine::Vec2 anchor = engine::Vec2(0.5f)) {
    engine::Entity& e = GetScene().CreateEntity(name, &parent.GetTransform());
    auto& rect = e.Add<engine::UiRect>();
    rect.SetAnchors(anchor, anchor);
    // Both anchors share one point, so the size delta is the whole size and does not depend on the
    // parent's.
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
  }
  engine::Image& Panel(const std::string& name, engine::Entity& parent, engine::Vec2 position, engine::Vec2 size,
                       engine::Color color = engine::Color::White()) {
    auto& image = Rect(name, parent, position, size).Owner().Add<engine::Image>();
    image.SetColor(color);
    return image;
  }
  engine::Button& ButtonAt(const std::string& name, engine::Entity& parent, engine::Vec2 position,
                           engine::Vec2 size = {300.0f, 100.0f}) {
    // The image must be there first: tint tests read the button's colour from it.
    engine::Image& image = Panel(name, parent, position, size);
    return image.Owner().Add<engine::Button>();
  }
  engine::Label& LabelAt(const std::string& name, engine::Entity& parent, engine::Vec2 position, engine::Vec2 size,
                         const std::string& text) {
    // No image is added, so a label on its own puts only glyph quads in the draw list.
    auto& label = Rect(name, parent, position, size).Owner().Add<engine::Label>();
    label.SetText(text);
    return label;
  }
};

}  // namespace uitest
