/*
 * Finds the current world's settings and chooses the colour its sky clears to.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/World.h"
#include "engine/render/SurfaceParameters.h"

namespace engine {

RenderSettings& RenderSettings::Current() { return World::Current().Slot<RenderSettings>(); }

Color RenderSettings::SkyClearColor() const {
  if (!skybox) return skyColor;
  // Resolve would answer white for a material with neither colour, hiding skyColor.
  if (!skybox->HasProperty(ShaderProperty::BaseColor) && !skybox->HasProperty(ShaderProperty::Color)) {
    return skyColor;
  }
  return SurfaceParameters::Resolve(skybox.get(), nullptr).baseColor;
}

}  // namespace engine
