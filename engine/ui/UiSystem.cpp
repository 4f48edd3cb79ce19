/*
 * Gathers the scene's canvases into flat arrays and reads them in two directions. Collect fills
 * layers_ (one per sorting canvas), items_ (visuals, one contiguous run per layer) and order_
 * (layer indices sorted for drawing). BuildDrawList collects and then walks order_ forwards to
 * emit geometry, while Raycast walks the same arrays backwards, so what is drawn last is hit
 * first. Raycast does not collect, so it relies on the raw canvas and visual pointers of the
 * latest gathering still being alive.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiMeshBuilder.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSprites.h"
#include "engine/ui/UiVisual.h"

namespace engine {

UiSystem& UiSystem::Current() { return World::Current().Slot<UiSystem>(); }

// Later calls return at once, so each waking visual may call this. The callback looks up the slot
// and the scene on each run, and so follows the scene the world holds then.
void UiSystem::EnsureInstalled() {
  if (installed_) return;
  installed_ = true;
  World& world = World::Current();
  world.Slot<RenderSystem>().SetUiBuilder(
      [&world](UiDrawList& list) { world.Slot<UiSystem>().BuildDrawList(world.GetScene(), list); });
}

PointerHandler* UiSystem::HandlerFor(const Entity& entity, Component** component) {
  for (const Transform* t = &entity.GetTransform(); t; t = t->Parent()) {
    for (const auto& c : t->Owner().Components()) {
      if (c->IsDestroyPending() || !c->IsActiveAndEnabled()) continue;
      if (auto* handler = dynamic_cast<PointerHandler*>(c.get())) {
        if (component) *component = c.get();
        return handler;
      }
    }
    // Tested after the components, so a handler on the root canvas's own object is still found
    // before the climb ends.
    if (const Canvas* canvas = t->Owner().Find<Canvas>(); canvas && canvas->IsRoot()) break;
  }
  return nullptr;
}

void UiSystem::AddLayer(Canvas& canvas, UiGroupState state, float contentAlpha, bool raycast) {
  Layer layer;
  layer.canvas = &canvas;
  layer.root = canvas.RootCanvas();
  layer.order = canvas.SortingOrder();
  // Taken from the root, so a nested canvas sorts in the same world or screen group as the canvas
  // that holds it.
  layer.world = layer.root->Mode() == CanvasMode::WorldSpace;
  // The index at insertion breaks ties. Nested canvases are added after the roots, so at equal
  // sorting order they draw over the roots of their group.
  layer.sequence = layers_.size();
  layer.state = state;
  layer.contentAlpha = contentAlpha;
  layer.raycast = raycast;
  layers_.push_back(layer);
}

void UiSystem::AddCanvas(Canvas& canvas) {
  // A canvas already listed keeps its place, which decides its sequence.
  for (const Ref<Canvas>& c : canvases_) {
    if (c.Get() == &canvas) return;
  }
  canvases_.push_back(&canvas);
}

void UiSystem::RemoveCanvas(Canvas& canvas) {
  std::erase_if(canvases_, [&canvas](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

void UiSystem::Collect(const Scene& scene) {
  layers_.clear();
  items_.clear();
  order_.clear();
  // Dropping dead references first lets the loop below use Get() without a null test.
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* canvas = ref.Get();
    if (&canvas->GetScene() != &scene || canvas->IsDestroyPending() || !canvas->IsActiveAndEnabled()) continue;
    // Nested canvases are reached by Visit from their root; adding them here too would gather them
    // twice.
    if (!canvas->IsRoot()) continue;
    AddLayer(*canvas, UiGroup::StateOf(canvas->Owner()), 1.0f, false);
  }
  // Visiting a layer may add the layers of the overriding canvases inside it.
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    // An overriding canvas found by Visit is queued, not walked at once, so each layer's items
    // stay contiguous. A root with 3 visuals holding a canvas with 2 gives first 0, count 3, then
    // first 3, count 2.
    layers_[i].first = items_.size();
    // A copy, because Visit may call AddLayer, which can reallocate layers_ and would leave a
    // reference dangling.
    const Layer layer = layers_[i];
    Visit(layer.canvas->Owner(), i, layer.state, layer.contentAlpha, layer.raycast, true);
    layers_[i].count = items_.size() - layers_[i].first;
  }
  order_.resize(layers_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
    const Layer& la = layers_[a];
    const Layer& lb = layers_[b];
    if (la.world != lb.world) return la.world;
    if (la.order != lb.order) return la.order < lb.order;
    return la.sequence < lb.sequence;
  });
}

// State, alpha and raycast are passed by value, so changes made here reach the descendants but not
// the siblings. nodes_ serves as a stack: this call owns the entries from mark on and must shrink
// it back on each way out.
void UiSystem::Visit(const Entity& entity, std::size_t layer, UiGroupState state, float contentAlpha, bool raycast,
                     bool isLayerRoot) {
  if (!entity.ActiveSelf()) return;  // the walk starts from active objects
  // This object's interface components, found with one type test each.
  const std::size_t mark = nodes_.size();
  for (const auto& c : entity.Components()) {
    if (c->IsDestroyPending()) continue;
    if (auto* node = dynamic_cast<UiNode*>(c.get())) nodes_.push_back(node);
  }
  const std::size_t end = nodes_.size();
  // A layer's root skips this test, since its own overriding canvas would otherwise queue itself
  // again without end.
  if (!isLayerRoot) {
    for (std::size_t k = mark; k < end; ++k) {
      if (nodes_[k]->NodeKind() != UiNodeKind::Canvas) continue;
      auto* canvas = static_cast<Canvas*>(nodes_[k]);
      // A disabled nested canvas hides its whole subtree, not just itself.
      if (!canvas->Enabled()) {
        nodes_.resize(mark);
        return;
      }
      if (canvas->OverrideSorting()) {
        // The groups on this object are applied now because the later visit, as a layer root,
        // skips them. Its controls and raycasters are left to that visit.
        UiGroupState inner = state;
        for (std::size_t g = mark; g < end; ++g) {
          if (nodes_[g]->NodeKind() == UiNodeKind::Group) inner = static_cast<UiGroup*>(nodes_[g])->Apply(inner);
        }
        AddLayer(*canvas, inner, contentAlpha, raycast);
        nodes_.resize(mark);
        return;
      }
    }
  }
  // Settles alpha and raycast before any visual is recorded, so a visual listed ahead of a group
  // on the same object still gets the group's alpha.
  for (std::size_t k = mark; k < end; ++k) {
    UiNode* node = nodes_[k];
    switch (node->NodeKind()) {
      case UiNodeKind::Group:
        // A layer's state already holds the groups on and above its own object.
        if (!isLayerRoot) state = static_cast<UiGroup*>(node)->Apply(state);
        break;
      case UiNodeKind::Control:
        if (node->Enabled()) contentAlpha *= static_cast<UiControl*>(node)->ContentAlphaWithGroups(state.interactable);
        break;
      case UiNodeKind::Raycaster: raycast = raycast || node->Enabled(); break;
      default: break;
    }
  }
  if (isLayerRoot) layers_[layer].raycast = raycast;
  for (std::size_t k = mark; k < end; ++k) {
    UiNode* node = nodes_[k];
    if (node->NodeKind() != UiNodeKind::Visual || !node->Enabled()) continue;
    // Alphas multiply: a group at 0.5 over content at 0.5 gives 0.25. Alpha plays no part in
    // whether the item can be hit.
    items_.push_back({static_cast<UiVisual*>(node), state.alpha * contentAlpha, raycast && state.blocksPointers});
  }
  nodes_.resize(mark);
  for (const Transform* child : entity.GetTransform().Children()) {
    Visit(child->Owner(), layer, state, contentAlpha, raycast, false);
  }
}

UiHit UiSystem::Raycast(Vec2 screenPoint) const {
  UiHit hit;
  if (!IsFinite(screenPoint)) return hit;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const Layer& layer = layers_[*it];
    if (!layer.raycast || layer.count == 0) continue;
    Vec2 canvasPoint;
    Camera* camera = nullptr;
    if (!layer.world) {
      const float scale = layer.root->ScaleFactor();
      // Written as a negation so that NaN is skipped along with zero and negative scales.
      if (!(scale > 0.0f)) continue;
      canvasPoint = screenPoint / scale;
    } else {
      camera = layer.root->EventCamera();
      if (!camera) continue;
      const Ray ray = camera->ScreenPointToRay(screenPoint);
      const Transform& t = layer.root->GetTransform();
      const Vec3 o = t.InverseTransformPoint(ray.origin);
      // Transforming two points and subtracting cancels the translation. The result need not have
      // unit length, as the division by d.z below makes up for it.
      const Vec3 d = t.InverseTransformPoint(ray.origin + ray.direction) - o;
      // The canvas lies in its local plane z = 0, met at t = -o.z / d.z: o.z = -10 with d.z = 2
      // gives t = 5. Rays almost parallel to the plane, or meeting it behind their origin, miss.
      if (std::abs(d.z) < 1e-7f || -o.z / d.z < 0.0f) continue;
      const Vec3 p = o + d * (-o.z / d.z);
      canvasPoint = Vec2(p.x, p.y);
    }
    // Counts down without the unsigned index passing below zero: first 3, count 2 visits 4, then
    // 3.
    for (std::size_t k = layer.first + layer.count; k-- > layer.first;) {
      const Item& item = items_[k];
      if (!item.hittable || !item.visual->IsHitTarget()) continue;
      if (!item.visual->HitTest(canvasPoint)) continue;
      hit.visual = item.visual;
      hit.canvas = layer.canvas;
      hit.camera = camera;
      // The handler may be null; the visual still ends the search and covers whatever lies beneath
      // it.
      hit.handler = HandlerFor(item.visual->Owner(), &hit.handlerComponent);
      return hit;
    }
  }
  return hit;
}

void UiSystem::BuildDrawList(const Scene& scene, UiDrawList& list) {
  Collect(scene);
  list.Clear();
  UiMeshBuilder mesh(list);
  stats_ = {};
  for (std::size_t index : order_) {
    const Layer& layer = layers_[index];
    if (layer.count == 0) continue;
    mesh.BeginCanvas(*layer.root);
    UiDrawContext context;
    context.pixelDensity = layer.root->PixelDensity();
    context.screen = !layer.world;
    context.atlas = &UiGlyphAtlas::Current();
    if (!(context.pixelDensity > 0.0f)) continue;
    for (std::size_t k = layer.first; k < layer.first + layer.count; ++k) {
      context.alpha = items_[k].alpha;
      // Fully transparent visuals are neither built nor counted, though Raycast can still hit
      // them.
      if (context.alpha <= 0.0f) continue;
      items_[k].visual->BuildGeometry(mesh, context);
      ++stats_.visuals;
    }
  }
  // Scene texts belong to no layer, so they are added after the canvases and are not counted in
  // stats_.visuals.
  for (TextMesh* text : scene.FindAll<TextMesh>()) text->BuildGeometry(mesh);
  // Listed last: drawing may have added glyph pages or loaded sprites.
  UiGlyphAtlas::Current().ListTextures(list);
  UiSprites::Current().ListTextures(list);
  stats_.quads = mesh.QuadCount();
  stats_.batches = list.screenBatches.size() + list.worldBatches.size();
}

}  // namespace engine
