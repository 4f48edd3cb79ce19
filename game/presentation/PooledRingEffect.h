#pragma once
// One pooled ring: a closed 28-point circle on its object's line renderer, laid across a normal,
// growing (or closing) from a start to an end radius with an ease-out and fading linearly, on
// unscaled time (so it still finishes while the game is paused). Also used on its own by the
// owner's cast anticipation.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace engine {
class LineRenderer;
class Material;
}  // namespace engine

namespace game {

class PooledRingEffect : public engine::Component {
 public:
  static constexpr int SegmentCount = 28;
  static constexpr float MinimumDuration = 0.01f;

  // Uses the object's line renderer (adds one when missing) and goes idle.
  void Initialize(std::shared_ptr<engine::Material> material);
  // A zero normal lays the ring flat (normal up).
  void Play(const engine::Vec3& position, const engine::Vec3& normal, float configuredStartRadius,
            float configuredEndRadius, float configuredDuration, float width, const engine::Color& configuredColor);
  void Stop();
  bool IsPlaying() const { return playing_; }

  void OnFrame() override;

  float StartRadius() const { return startRadius_; }
  float EndRadius() const { return endRadius_; }
  float Duration() const { return duration_; }
  engine::Color RingColor() const { return color_; }
  engine::LineRenderer* Line() const { return ring_.Get(); }

 private:
  void ApplyProgress(float p);

  engine::Ref<engine::LineRenderer> ring_;
  double startTime_ = 0.0;
  float duration_ = MinimumDuration;
  float startRadius_ = 0.0f;
  float endRadius_ = 0.0f;
  engine::Color color_ = engine::Color::White();
  bool playing_ = false;
};

}  // namespace game
