#pragma once
// A developer overlay of plain text lines drawn with the immediate-mode GUI over everything,
// after the user-interface pass. Components hand it their lines every frame they want them
// shown (Show); each frame's lines are drawn once and then forgotten. The overlay takes no
// input at all — no pointer, no keys — so whatever lies beneath stays clickable. Lines are
// drawn in DejaVu Sans at 14 pixels, white, one per row inside the given pixel area (origin at
// the top-left). Headless (no window) the frame is still built on the CPU, so the code that
// composes and lays out lines runs in tests; only the drawing is skipped. A world slot.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class RenderDevice;
class World;

struct OverlayArea {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class TextOverlay {
 public:
  static constexpr float FontPixels = 14.0f;

  TextOverlay();
  ~TextOverlay();
  TextOverlay(const TextOverlay&) = delete;
  TextOverlay& operator=(const TextOverlay&) = delete;

  // The current world's overlay, installed as the renderer's pass on first use.
  static TextOverlay& Current();

  // Shows the lines in the area in the coming frame (copied; their buffers are reused).
  void Show(const OverlayArea& area, std::span<const std::string> lines);

  // Builds this frame's overlay for a screen of the size and readies the device to draw it.
  void BuildFrame(RenderDevice& device, int width, int height);

  // Frames built, panels and lines drawn in the last one (for tests).
  std::uint64_t FramesBuilt() const { return framesBuilt_; }
  std::size_t LinesInLastFrame() const { return linesLastFrame_; }
  bool DrawsOnDevice() const;

 private:
  struct Panel {
    OverlayArea area;
    std::vector<std::string> lines;
    std::size_t used = 0;
  };
  struct Context;
  struct DeviceSession;

  void Install(World& world);
  void EnsureDeviceSession(RenderDevice& device);

  std::shared_ptr<Context> context_;
  std::weak_ptr<DeviceSession> session_;
  const RenderDevice* sessionDevice_ = nullptr;
  std::vector<Panel> panels_;
  std::size_t panelsUsed_ = 0;
  std::uint64_t showFrame_ = 0;
  std::uint64_t framesBuilt_ = 0;
  std::size_t linesLastFrame_ = 0;
  bool installed_ = false;
};

}  // namespace engine
