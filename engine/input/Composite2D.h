#pragma once
// A 2-D value made of four keys, as movement reads it: up gives +y, down −y, right +x, left −x.
// Opposite keys cancel. In DigitalNormalized mode a diagonal has length 1 ((0.707, 0.707));
// in Digital mode each axis is −1, 0 or 1 on its own (a diagonal reads (1, 1)).
#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {

class Input;

enum class CompositeMode { DigitalNormalized, Digital };

struct Composite2D {
  Key up = Key::W;
  Key down = Key::S;
  Key left = Key::A;
  Key right = Key::D;
  CompositeMode mode = CompositeMode::DigitalNormalized;

  static Composite2D Wasd(CompositeMode mode = CompositeMode::DigitalNormalized);
  static Composite2D Arrows(CompositeMode mode = CompositeMode::DigitalNormalized);

  // From the keys held this frame.
  Vec2 Read(const Input& input) const;
};

}  // namespace engine
