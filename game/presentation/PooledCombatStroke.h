#pragma once
// One pooled effect stroke: a short line of one of six procedural shapes, drawn on its own
// object's line renderer and faded out over its lifetime on scaled game time (so it freezes
// while the game is paused). The 32-point buffer is made once; playing never allocates.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace engine {
class LineRenderer;
class Material;
}  // namespace engine

namespace game {

enum class CombatStroke : std::int32_t { Burst = 0, Bolt = 1, Echo = 2, Push = 3, Rune = 4, Temporal = 5 };

class PooledCombatStroke : public engine::Component {
 public:
  static constexpr int MaximumPoints = 32;
  static constexpr float MinimumLifetime = 0.05f;
  static constexpr float StartWidth = 0.055f;
  static constexpr float EndWidth = 0.018f;

  // Adds the line renderer (local space, no shadows, no caps or corners) and goes idle.
  void Initialize(std::shared_ptr<engine::Material> material);
  // Restarts the stroke at `origin`; Burst, Push and Rune are stars centred on the origin
  // whatever the destination, Bolt and Temporal run from origin to destination.
  void Play(CombatStroke kind, const engine::Vec3& origin, const engine::Vec3& destination, const engine::Color& tint,
            float scale, float duration);
  void Stop();
  bool IsPlaying() const { return playing_; }

  void OnFrame() override;

  CombatStroke Shape() const { return shape_; }
  engine::Color Tint() const { return color_; }
  float Size() const { return size_; }
  float Lifetime() const { return lifetime_; }
  int PointCount() const { return pointCount_; }
  const engine::Vec3& Point(int index) const { return points_[static_cast<std::size_t>(index)]; }
  engine::LineRenderer* Line() const { return line_.Get(); }

 private:
  void BuildPoints(const engine::Vec3& delta);
  void AddPoint(const engine::Vec3& point);
  void ApplyProgress(float t);

  engine::Ref<engine::LineRenderer> line_;
  std::array<engine::Vec3, MaximumPoints> points_{};
  int pointCount_ = 0;
  double started_ = 0.0;
  float lifetime_ = MinimumLifetime;
  float size_ = 1.0f;
  engine::Color color_ = engine::Color::White();
  CombatStroke shape_ = CombatStroke::Burst;
  bool playing_ = false;
};

}  // namespace game
