/*
 * Draws a ring whose points are written once on a circle of radius one; each frame then changes
 * only the object's scale and the line's colour. Initialize has to come first, since Play does
 * nothing without the renderer it stores. Play records the run and shows the object, OnFrame turns
 * elapsed time into progress from 0 to 1, and Stop hides the object until the next Play.
 */
#include "game/presentation/PooledRingEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"

namespace game {
namespace {

double UnscaledNow() { return engine::World::Current().GetTime().UnscaledTimeAsDouble(); }

}  // namespace

void PooledRingEffect::Initialize(std::shared_ptr<engine::Material> material) {
  engine::LineRenderer* ring = Find<engine::LineRenderer>();
  if (!ring) ring = &Owner().Add<engine::LineRenderer>();
  ring_ = ring;
  ring->SetUseWorldSpace(false);
  ring->SetLoop(true);
  ring->SetPositionCount(SegmentCount);
  ring->SetCornerVertices(2);
  ring->SetCapVertices(0);
  ring->SetCastShadows(false);
  ring->SetReceiveShadows(false);
  ring->SetSharedMaterial(std::move(material));
  for (int i = 0; i < SegmentCount; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * float(i) / float(SegmentCount);
    // The loop flag joins the last point to the first, so no point repeats the start.
    ring->SetPosition(i, {std::cos(a), std::sin(a), 0.0f});
  }
  playing_ = false;
  Owner().SetActive(false);
}

void PooledRingEffect::Play(const engine::Vec3& position, const engine::Vec3& normal, float configuredStartRadius,
                            float configuredEndRadius, float configuredDuration, float width,
                            const engine::Color& configuredColor) {
  engine::LineRenderer* ring = ring_.Get();
  if (!ring) return;
  const engine::Vec3 facing = engine::SqrMagnitude(normal) > 0.001f ? glm::normalize(normal) : engine::Up;
  GetTransform().SetPositionAndRotation(position, engine::FromToRotation(engine::Forward, facing));
  startRadius_ = configuredStartRadius;
  endRadius_ = configuredEndRadius;
  color_ = configuredColor;
  // NaN is not less than anything, so the finite check is what catches it; the floor also keeps
  // OnFrame from dividing by zero.
  duration_ = configuredDuration < MinimumDuration || !std::isfinite(configuredDuration) ? MinimumDuration
                                                                                          : configuredDuration;
  startTime_ = UnscaledNow();
  ring->SetWidth(width, width);
  playing_ = true;
  Owner().SetActive(true);
  ApplyProgress(0.0f);
}

void PooledRingEffect::Stop() {
  playing_ = false;
  Owner().SetActive(false);
}

void PooledRingEffect::OnFrame() {
  if (!playing_) return;
  const float p = float((UnscaledNow() - startTime_) / double(duration_));
  if (p >= 1.0f) {
    Stop();
    return;
  }
  ApplyProgress(std::max(p, 0.0f));
}

void PooledRingEffect::ApplyProgress(float p) {
  engine::LineRenderer* ring = ring_.Get();
  if (!ring) return;
  const float q = 1.0f - p;
  // Halfway from radius 1 to 3, q is 0.5 and the eased share is 1 - 0.25 = 0.75, so the radius is
  // already 2.5 while alpha is half of the configured one.
  const float radius = startRadius_ + (endRadius_ - startRadius_) * std::clamp(1.0f - q * q, 0.0f, 1.0f);
  GetTransform().SetLocalScale(engine::Vec3(radius));
  engine::Color faded = color_;
  faded.a = q * color_.a;
  ring->SetColors(faded, faded);
}

}  // namespace game
