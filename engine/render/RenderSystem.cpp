/*
 * Runs one world's frame in a fixed order: scene, user interface, overlay, then the device's draw.
 * The constructor and SetDevice fall back to a null device, so device_ can be dereferenced without
 * a test.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/render/RenderSettings.h"

namespace engine {

RenderSystem::RenderSystem() : device_(std::make_unique<NullRenderDevice>()) {}

RenderSystem::~RenderSystem() = default;

RenderSystem& RenderSystem::Current() { return World::Current().Slot<RenderSystem>(); }

void RenderSystem::SetDevice(std::unique_ptr<RenderDevice> device) {
  device_ = device ? std::move(device) : std::make_unique<NullRenderDevice>();
  // Zeroing the count makes CaptureLastFrame refuse until the new device has drawn a frame.
  framesRendered_ = 0;
  frame_.Clear();
}

void RenderSystem::Render(World& world) {
  const Screen& screen = world.Slot<Screen>();
  if (device_->IsNull()) {
    if (overlayBuilder_) {
      // The builders may look up World::Current(), so the scope makes the world being rendered the
      // current one.
      World::Scope scope(world);
      overlayBuilder_(*device_, screen.Width(), screen.Height());
    }
    return;
  }
  if (screen.Width() <= 0 || screen.Height() <= 0) return;
  World::Scope scope(world);
  BuildRenderFrame(world.GetScene(), world.Slot<RenderSettings>(), screen.Width(), screen.Height(),
                   world.GetTime().UnscaledTime(), frame_);
  if (uiBuilder_) uiBuilder_(frame_.ui);
  if (overlayBuilder_) overlayBuilder_(*device_, screen.Width(), screen.Height());
  device_->Draw(frame_);
  ++framesRendered_;
}

bool RenderSystem::CaptureLastFrame(PixelImage& image) {
  if (framesRendered_ == 0) return false;
  return device_->CaptureLastFrame(image);
}

}  // namespace engine
