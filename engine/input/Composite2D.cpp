/*
 * Turns the held state of four keys into a movement vector, with presets for WASD and the arrow
 * keys.
 */
#include "engine/input/Composite2D.h"

#include "engine/input/Input.h"

namespace engine {

Composite2D Composite2D::Wasd(CompositeMode mode) { return {Key::W, Key::S, Key::A, Key::D, mode}; }

Composite2D Composite2D::Arrows(CompositeMode mode) {
  return {Key::UpArrow, Key::DownArrow, Key::LeftArrow, Key::RightArrow, mode};
}

Vec2 Composite2D::Read(const Input& input) const {
  Vec2 value(0.0f);
  // Each key counts on its own, so right and left together give 1 - 1 = 0.
  if (input.IsHeld(right)) value.x += 1.0f;
  if (input.IsHeld(left)) value.x -= 1.0f;
  if (input.IsHeld(up)) value.y += 1.0f;
  if (input.IsHeld(down)) value.y -= 1.0f;
  return mode == CompositeMode::DigitalNormalized ? SafeNormalize(value) : value;
}

}  // namespace engine
