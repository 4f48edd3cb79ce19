#pragma once
// How the touch aim line looks: a bright line tapering from the wizard toward the aim, and a
// ground marker (an outer ring with a small inner ring) for spells aimed at a place. Apply
// dresses an aim-indicator object with both, reusing a line renderer or marker it already has,
// so binding the HUD again never stacks a second look.
#include "engine/render/Color.h"

namespace engine {
class Entity;
class LineRenderer;
}  // namespace engine

namespace game {

struct AimIndicatorLook {
  static constexpr const char* MarkerName = "AimDestinationMarker";
  static constexpr engine::Color LineStart{0.55f, 0.97f, 1.0f, 0.95f};
  static constexpr engine::Color LineEnd{0.35f, 0.9f, 1.0f, 0.3f};
  static constexpr float LineStartWidth = 0.16f;
  static constexpr float LineEndWidth = 0.055f;
  static constexpr float MarkerRadius = 0.6f;

  struct Parts {
    engine::LineRenderer* line = nullptr;
    engine::Entity* marker = nullptr;
  };
  static Parts Apply(engine::Entity& indicator);
};

}  // namespace game
