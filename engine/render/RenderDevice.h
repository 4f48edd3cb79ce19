#pragma once
// What draws a RenderFrame: the OpenGL device when a window exists, the null device headless.
// A device keeps the last frame it drew so that it can be captured after the fact.
#include <functional>
#include <string>

#include "engine/render/PixelImage.h"

namespace engine {

struct RenderFrame;

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  // True for the device that draws nothing.
  virtual bool IsNull() const = 0;
  // Draws the frame into the window's back buffer (the platform presents it).
  virtual void Draw(const RenderFrame& frame) = 0;
  // The pixels of the last frame drawn; false when there is none.
  virtual bool CaptureLastFrame(PixelImage& image) = 0;
  // A pass drawn after the user-interface pass of every frame, captures included (the overlay
  // installs it); the device keeps it until replaced or until the device goes. Ignored by the
  // null device.
  virtual void SetAfterUiPass(std::function<void()> pass) { (void)pass; }
  // "OpenGL 4.5 (Core Profile) Mesa …" or "null".
  virtual std::string Description() const = 0;
};

}  // namespace engine
