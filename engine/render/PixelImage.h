#pragma once
// An 8-bit RGBA image, rows from the top of the picture down.
#include <cstdint>
#include <vector>

namespace engine {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4

  bool Empty() const { return width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * height * 4; }
  // The pixel at column x, row y from the top; no bounds check beyond Empty().
  const std::uint8_t* At(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

}  // namespace engine
