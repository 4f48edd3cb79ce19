#pragma once
// The device of headless runs: frames are counted, nothing is drawn or kept.
#include <cstdint>

#include "engine/render/RenderDevice.h"

namespace engine {

class NullRenderDevice : public RenderDevice {
 public:
  bool IsNull() const override { return true; }
  void Draw(const RenderFrame&) override { ++frames_; }
  bool CaptureLastFrame(PixelImage&) override { return false; }
  std::string Description() const override { return "null"; }
  std::uint64_t FramesSeen() const { return frames_; }

 private:
  std::uint64_t frames_ = 0;
};

}  // namespace engine
