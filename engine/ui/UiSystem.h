#pragma once
// The user interface of one world (a world slot): it gathers the canvases of the scene into
// layers in drawing order, answers which visual a screen point hits, and builds the frame's
// draw list (installed into the world's RenderSystem the first time a canvas or visual wakes).
//
// Order: world-space canvases, then screen canvases, each by sorting order (creation order
// among equals); within a layer, hierarchy order. Hit tests run the other way: the highest
// screen layer first, and in a layer the visual drawn last first. Only hit-target visuals on
// a canvas with a UiRaycaster (at or above) whose groups block pointers can be hit.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UiGroup.h"

namespace engine {

class Camera;
class Canvas;
class Component;
class Entity;
class PointerHandler;
class Scene;
class UiVisual;
struct UiDrawList;

struct UiHit {
  UiVisual* visual = nullptr;  // null when the point is on no hit target
  Canvas* canvas = nullptr;    // the sorting canvas of the layer hit
  Ref<Camera> camera;          // the event camera of a world-space canvas
  // The nearest pointer handler at or above the visual, and the component that is it.
  PointerHandler* handler = nullptr;
  Component* handlerComponent = nullptr;
  explicit operator bool() const { return visual != nullptr; }
};

struct UiDrawStats {
  std::size_t visuals = 0;
  std::size_t quads = 0;
  std::size_t batches = 0;
};

class UiSystem {
 public:
  static UiSystem& Current();
  // Puts the draw-list builder into the world's RenderSystem (once).
  void EnsureInstalled();
  // Enabled canvases register themselves (in that order they are gathered).
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);

  // Gathers the scene's canvases afresh; Raycast and BuildDrawList use the latest gathering.
  void Collect(const Scene& scene);
  UiHit Raycast(Vec2 screenPoint) const;
  // Collects, then builds the draw list of the scene.
  void BuildDrawList(const Scene& scene, UiDrawList& list);
  const UiDrawStats& LastDrawStats() const { return stats_; }

  // The nearest enabled pointer handler on `entity` or its ancestors (below the canvas root).
  static PointerHandler* HandlerFor(const Entity& entity, Component** component = nullptr);

 private:
  struct Layer {
    Canvas* canvas = nullptr;  // the sorting canvas
    Canvas* root = nullptr;
    int order = 0;
    bool world = false;
    std::size_t sequence = 0;
    std::size_t first = 0, count = 0;
    UiGroupState state;
    float contentAlpha = 1.0f;
    bool raycast = false;
  };
  struct Item {
    UiVisual* visual = nullptr;
    float alpha = 1.0f;
    bool hittable = false;
  };
  void Visit(const Entity& entity, std::size_t layer, UiGroupState state, float contentAlpha, bool raycast,
             bool isLayerRoot);
  std::vector<class UiNode*> nodes_;  // scratch of Visit
  void AddLayer(Canvas& canvas, UiGroupState state, float contentAlpha, bool raycast);

  std::vector<Ref<Canvas>> canvases_;
  std::vector<Layer> layers_;
  std::vector<Item> items_;
  std::vector<std::size_t> order_;  // layer indices, drawing order
  UiDrawStats stats_;
  bool installed_ = false;
};

}  // namespace engine
