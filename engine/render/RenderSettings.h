#pragma once
// Scene-wide look of one world: the sky that Skybox cameras clear to, the sun (one directional
// light) and the ambient light, and the graphics quality level game code may scale effects by.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"

namespace engine {

struct RenderSettings {
  static RenderSettings& Current();

  // The sky material; its "_BaseColor" (else "_Color") replaces skyColor while set.
  std::shared_ptr<Material> skybox;
  Color skyColor{0.36f, 0.45f, 0.58f, 1.0f};
  // Direction the sunlight travels (need not be unit length; a zero vector points straight down).
  Vec3 sunDirection{-0.32f, -0.77f, 0.55f};
  Color sunColor{0.92f, 0.87f, 0.78f, 1.0f};
  float sunIntensity = 1.0f;
  // Ambient light from above and from below, blended by the surface's facing.
  Color ambientSky{0.33f, 0.36f, 0.44f, 1.0f};
  Color ambientGround{0.16f, 0.15f, 0.17f, 1.0f};
  // 0 is the lowest quality; the desktop default is 2.
  int qualityLevel = 2;

  Color SkyClearColor() const;
};

}  // namespace engine
