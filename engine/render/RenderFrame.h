#pragma once
// Everything one frame draws, gathered from a scene without touching the graphics device:
// the view, the clear colour, the light, the mesh draws (opaque ones grouped by mesh,
// transparent ones far to near) and the camera-facing ribbons of every line and trail in one
// buffer.
// The GL device consumes it; tests inspect it headless.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/LineRibbon.h"
#include "engine/render/PrimitiveMesh.h"
#include "engine/render/SurfaceParameters.h"
#include "engine/render/UiDrawList.h"

namespace engine {

class Scene;
struct RenderSettings;

class MeshAsset;
class MeshRenderer;
class LineRenderer;
class TrailRenderer;

struct MeshDraw {
  PrimitiveType mesh = PrimitiveType::Cube;
  std::shared_ptr<const MeshAsset> asset;  // drawn instead of `mesh` when set
  glm::mat4 model{1.0f};
  glm::mat3 normalMatrix{1.0f};
  SurfaceParameters surface;
  float depth = 0.0f;  // distance along the camera's forward, for sorting
  std::uint32_t order = 0;  // position when added: keeps equal draws in scene order
};

struct RenderFrame {
  int width = 0;
  int height = 0;
  bool hasCamera = false;
  Color clearColor = Color::Black();
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  Vec3 cameraPosition{0.0f};
  Vec3 towardSun{0.0f, 1.0f, 0.0f};  // unit, from surfaces toward the light
  Color sunColor = Color::White();
  Color ambientSky = Color::Black();
  Color ambientGround = Color::Black();
  float time = 0.0f;  // unscaled seconds, for pulsing effects
  std::vector<MeshDraw> opaque;
  std::vector<MeshDraw> transparent;
  std::vector<LineVertex> lineVertices;
  std::vector<std::uint32_t> lineIndices;
  LineRibbonScratch ribbonScratch;  // reused by every line of every frame
  // The scene's renderers, gathered into lists kept across frames.
  std::vector<MeshRenderer*> meshes;
  std::vector<LineRenderer*> lines;
  std::vector<TrailRenderer*> trails;
  // The user interface: world-space canvases drawn in the 3D pass, screen canvases over it.
  UiDrawList ui;

  void Clear();
};

// Fills `frame` (reusing its buffers) for a screen of width × height pixels, seen from the
// scene's main camera. Without a camera the frame only clears to black.
void BuildRenderFrame(const Scene& scene, const RenderSettings& settings, int width, int height, float time,
                      RenderFrame& frame);

// The object-to-world matrix of a transform (position, rotation and scale through its parents).
glm::mat4 LocalToWorldMatrix(const class Transform& transform);

}  // namespace engine
