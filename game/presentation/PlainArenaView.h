#pragma once
// The plain view of the collapsing arena, on the arena controller's object (the controller
// hands it every snapshot it applies). Each region is a group "Region{i}" of warm stone boxes —
// the same boxes the gameplay colliders use — with its pillars and a thin seam along its inner
// edge. A region under warning pulses in the theme's warning colour; a region that collapses
// while watched sinks into the Void over 0.65 s of game time and goes; a region already gone
// when a snapshot is first shown is simply absent. While a collapsing arena is shown the sky is
// the Void's colour for the theme; Clear puts the earlier sky back.
//
// The fixed platform has its own visual (CreateFixedPlatformVisual), which the controller
// shows and hides with the platform.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/render/Color.h"
#include "game/arena/ArenaSnapshot.h"
#include "game/arena/IArenaView.h"

namespace engine {
class Renderer;
class Scene;
}  // namespace engine

namespace game {

class PlainArenaView : public engine::Component, public IArenaView {
 public:
  static constexpr float CollapseSeconds = 0.65f;
  static constexpr float CollapseDepth = 8.0f;

  // A 20 × 1 × 20 stone box centred at the origin (the fixed platform's top is at 0.5), for
  // the controller's `fixedVisuals`.
  static engine::Entity& CreateFixedPlatformVisual(engine::Scene& scene);
  // The sky while an arena of this theme is shown.
  static engine::Color VoidColor(const ArenaDefinition& arena);

  void Apply(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) override;
  void Clear() override;

  void OnFrame() override;
  void OnDestroyed() override;

  // What is shown (tests).
  engine::Entity* Root() const { return root_.Get(); }
  engine::Entity* Region(int index) const;
  int RegionCount() const { return static_cast<int>(regions_.size()); }
  bool IsCollapsing(int index) const;
  int RebuildCount() const { return rebuilds_; }

 private:
  struct RegionView {
    engine::Ref<engine::Entity> root;
    std::vector<engine::Ref<engine::Renderer>> renderers;
    float collapsedAt = -1.0f;
  };

  bool NeedsRebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) const;
  void Rebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot);
  void BuildSeam(RegionView& region, float extent);
  void StartCollapses(const ArenaSnapshot& snapshot);
  void Tint(const ArenaDefinition& arena, const ArenaSnapshot& snapshot);
  void SetSky(const engine::Color& color);
  void RestoreSky();
  float Now() const;

  // The arena shown, by id (the definitions themselves belong to the controller's catalog).
  std::optional<std::int32_t> arenaId_;
  ArenaSnapshot previous_{};
  bool hasPrevious_ = false;
  engine::Ref<engine::Entity> root_;
  std::vector<RegionView> regions_;
  std::optional<engine::Color> savedSky_;
  int rebuilds_ = 0;
};

}  // namespace game
