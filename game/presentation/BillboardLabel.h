#pragma once
// Keeps a nameplate ("ParticipantLabel") above its wizard and facing the camera: it sits
// `labelHeight` above its parent and, after every frame, takes the rotation of its camera (the
// scene's main camera unless one is set; nothing happens without a camera). The one component
// that turns a nameplate.
#include "engine/core/Component.h"
#include "engine/render/Camera.h"

namespace game {

class BillboardLabel : public engine::Component {
 public:
  static constexpr float DefaultLabelHeight = 1.55f;

  float labelHeight = DefaultLabelHeight;
  engine::Ref<engine::Camera> targetCamera;

  // After the follow camera has moved this frame, so the label faces where it is now.
  static constexpr int Order = 1000;
  int ExecutionOrder() const override { return Order; }

  void OnWake() override;
  void OnAfterFrame() override;

  // Height above the parent, never negative (a non-finite height counts as 0).
  void Configure(float configuredHeight);

 private:
  void Place();
};

}  // namespace game
