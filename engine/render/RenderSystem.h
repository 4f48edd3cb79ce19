#pragma once
// The renderer of one world (a world slot): it owns the device and turns the world's scene
// into a RenderFrame each time Render() runs (the platform installs it as the Application's
// Render hook). Until a device is set the null device is used: nothing is built or drawn, the
// components keep their data.
//
// The GL device must go before its context: the platform sets the device back to null before
// it closes the window.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/render/RenderDevice.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class World;

class RenderSystem {
 public:
  RenderSystem();
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  static RenderSystem& Current();

  // Null puts the null device back.
  void SetDevice(std::unique_ptr<RenderDevice> device);
  RenderDevice& Device() { return *device_; }
  bool IsHeadless() const { return device_->IsNull(); }

  // Draws the world's scene at the size of its Screen. Skipped headless and while the screen
  // has no area (minimised).
  void Render(World& world);
  std::uint64_t FramesRendered() const { return framesRendered_; }
  const RenderFrame& LastFrame() const { return frame_; }

  // Fills the frame's user-interface draw list after the scene part is built (the UI layer
  // installs it; an empty function removes it).
  void SetUiBuilder(std::function<void(UiDrawList&)> builder) { uiBuilder_ = std::move(builder); }

  // Builds a pass drawn over the user interface, every frame (headless too, with the null
  // device), given the device and the screen's size (the overlay installs it).
  void SetOverlayBuilder(std::function<void(RenderDevice&, int, int)> builder) { overlayBuilder_ = std::move(builder); }

  // The pixels of the last frame rendered; false headless or before the first frame.
  bool CaptureLastFrame(PixelImage& image);

 private:
  std::unique_ptr<RenderDevice> device_;
  RenderFrame frame_;
  std::function<void(UiDrawList&)> uiBuilder_;
  std::function<void(RenderDevice&, int, int)> overlayBuilder_;
  std::uint64_t framesRendered_ = 0;
};

}  // namespace engine
