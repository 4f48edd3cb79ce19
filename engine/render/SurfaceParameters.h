#pragma once
// What a mesh's shader finally draws with, after the renderer's property block has been laid
// over its material. Precedence for the base colour: block "_BaseColor", block "_Color",
// material "_BaseColor", material "_Color", white. Emission, warning and warning colour: block,
// then material, then black / 0 / black.
#include "engine/render/Color.h"
#include "engine/render/Material.h"

namespace engine {

class MaterialPropertyBlock;

struct SurfaceParameters {
  MaterialShader shader = MaterialShader::Lit;
  Color baseColor = Color::White();
  Color emission = Color::Black();
  float warning = 0.0f;
  Color warningColor = Color::Black();

  bool IsTransparent() const { return baseColor.a < 0.999f; }

  // Either may be null.
  static SurfaceParameters Resolve(const Material* material, const MaterialPropertyBlock* block);
};

}  // namespace engine
