#pragma once
// The touch aim line: while a drag spell's aim button is held, a straight line from the wizard
// (raised by heightOffset) along the aim, either indicatorLength long or as far as a
// destination on the ground, with an optional marker object at that destination.
// A direction whose ground part is (almost) nothing keeps the previous one; lengths below 0.1
// are drawn as 0.1. The line is placed again after every frame while it shows; without a source
// it starts at the indicator's own object, without a line nothing is drawn, and while the
// source's position (or the height offset) is not finite the line and marker are hidden.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "game/gameplay/participant/IAimPreview.h"

namespace engine {
class LineRenderer;
class Transform;
}  // namespace engine

namespace game {

class AimIndicator : public engine::Component, public IAimPreview {
 public:
  static constexpr float MinimumLength = 0.1f;
  static constexpr float MarkerLift = 0.06f;

  engine::Ref<engine::Entity> source;  // the aiming wizard's object (its transform is used)
  engine::Ref<engine::LineRenderer> lineRenderer;  // the object's own when unset
  engine::Ref<engine::Entity> destinationMarker;
  float indicatorLength = 3.0f;
  float heightOffset = 0.6f;

  // Binds the three, then hides.
  void Configure(engine::Ref<engine::Entity> sourceObject, engine::Ref<engine::LineRenderer> line,
                 engine::Ref<engine::Entity> marker);

  void ShowDirection(const engine::Vec3& direction, float length) override;
  void ShowDestination(const engine::Vec3& direction, const engine::Vec3& destination) override;
  void Hide() override;

  bool IsVisible() const { return isVisible_; }
  bool ShowsDestination() const { return showsDestination_; }
  const engine::Vec3& AimDirection() const { return aimDirection_; }

  void OnWake() override;
  void OnAfterFrame() override;

 private:
  void SetDirection(const engine::Vec3& direction);
  engine::Vec3 SourcePosition() const;
  void Place();

  engine::Vec3 aimDirection_{0.0f, 0.0f, 1.0f};
  bool isVisible_ = false;
  bool showsDestination_ = false;
};

}  // namespace game
