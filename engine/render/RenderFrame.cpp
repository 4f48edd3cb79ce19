/*
 * Gathers one scene into the flat lists a device draws. BuildRenderFrame resets the frame, takes
 * the view from the main camera and the light from the settings, then gathers meshes, lines and
 * trails, and finally sorts the two mesh lists. The ribbon helpers read frame.cameraPosition, so
 * the camera step has to come before them. Lines and trails append to the same vertex and index
 * buffers, lines first.
 */
#include "engine/render/RenderFrame.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"

namespace engine {
namespace {

// One NaN or infinity among the sixteen elements rejects the matrix; glm indexes it as column,
// then row.
bool IsFiniteMatrix(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

// Leaves draw.order at 0: BuildRenderFrame numbers the draws once both lists are complete.
void AddMesh(const MeshRenderer& renderer, const Camera& camera, RenderFrame& frame) {
  const glm::mat4 model = LocalToWorldMatrix(renderer.Owner().GetTransform());
  // The determinant of this part is the object's volume scale: a uniform scale of 0.001 gives 1e-9
  // and is drawn, 0.00001 gives 1e-15 and is skipped. The test also keeps the inverse below from
  // dividing by almost zero.
  const glm::mat3 linear(model);
  // A flattened object (scale 0 on some axis) has nothing to show.
  if (!IsFiniteMatrix(model) || std::fabs(glm::determinant(linear)) < 1e-12f) return;
  MeshDraw draw;
  draw.mesh = renderer.Mesh();
  draw.asset = renderer.Asset();
  draw.model = model;
  // Keeps normals perpendicular to the surface under uneven scale, but not unit length: scale (2,
  // 1, 1) turns the normal (1, 0, 0) into (0.5, 0, 0).
  draw.normalMatrix = glm::inverseTranspose(linear);
  const MaterialPropertyBlock* block = renderer.HasPropertyBlock() ? &renderer.PropertyBlock() : nullptr;
  draw.surface = SurfaceParameters::Resolve(renderer.SharedMaterial().get(), block);
  const Transform& eye = camera.Owner().GetTransform();
  // Measured to the object's origin, not its nearest point: an eye at z = −10 looking along +z
  // sees an object at z = 5 at depth 15. Behind the eye it is negative.
  draw.depth = glm::dot(Vec3(model[3]) - eye.Position(), eye.Forward());
  if (draw.surface.IsTransparent()) {
    // At alpha 0 or below the draw is dropped altogether, so it takes no part in the sort.
    if (draw.surface.baseColor.a > 0.0f) frame.transparent.push_back(draw);
  } else {
    frame.opaque.push_back(draw);
  }
}

void AddLine(const LineRenderer& line, RenderFrame& frame) {
  if (line.PositionCount() < 2) return;
  const MaterialPropertyBlock* block = line.HasPropertyBlock() ? &line.PropertyBlock() : nullptr;
  // Of the resolved surface only the base colour reaches a line; it tints both end colours.
  const Color tint = SurfaceParameters::Resolve(line.SharedMaterial().get(), block).baseColor;
  LineStyle style;
  style.startWidth = line.StartWidth() * line.WidthMultiplier();
  style.endWidth = line.EndWidth() * line.WidthMultiplier();
  style.startColor = line.StartColor() * tint;
  style.endColor = line.EndColor() * tint;
  style.loop = line.Loop();
  line.WorldPositions(frame.ribbonScratch.points);
  AppendLineRibbon(frame.ribbonScratch.points, style, frame.cameraPosition, frame.lineVertices, frame.lineIndices,
                   frame.ribbonScratch);
}

// A trail with fewer than two points needs no test here, because AppendRibbon then appends
// nothing.
void AddTrail(const TrailRenderer& trail, RenderFrame& frame) {
  const MaterialPropertyBlock* block = trail.HasPropertyBlock() ? &trail.PropertyBlock() : nullptr;
  const Color tint = SurfaceParameters::Resolve(trail.SharedMaterial().get(), block).baseColor;
  trail.AppendRibbon(frame.cameraPosition, tint, frame.lineVertices, frame.lineIndices);
}

}  // namespace

// Clearing a vector keeps its capacity, so later frames can reuse the storage. The matrices and
// the light keep their old values, so hasCamera tells whether they belong to this frame.
void RenderFrame::Clear() {
  hasCamera = false;
  opaque.clear();
  transparent.clear();
  lineVertices.clear();
  lineIndices.clear();
  ui.Clear();
}

// Scale applies first, then rotation, then translation, then the parent's matrix: under an
// unrotated parent at x = 10 with scale 2, a child at local x = 3 lands at x = 16.
glm::mat4 LocalToWorldMatrix(const Transform& transform) {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), transform.LocalPosition()) *
                          glm::mat4_cast(transform.LocalRotation()) *
                          glm::scale(glm::mat4(1.0f), transform.LocalScale());
  return transform.Parent() ? LocalToWorldMatrix(*transform.Parent()) * local : local;
}

void BuildRenderFrame(const Scene& scene, const RenderSettings& settings, int width, int height, float time,
                      RenderFrame& frame) {
  frame.Clear();
  frame.width = std::max(width, 0);
  frame.height = std::max(height, 0);
  frame.time = std::isfinite(time) ? time : 0.0f;
  frame.clearColor = Color::Black();

  const Camera* camera = Camera::MainOf(scene);
  if (!camera) return;
  frame.hasCamera = true;
  frame.clearColor = camera->ClearFlags() == CameraClear::SolidColor ? camera->BackgroundColor() : settings.SkyClearColor();
  // With no height the aspect falls back to 1 instead of dividing by zero.
  const float aspect = frame.height > 0 ? float(frame.width) / float(frame.height) : 1.0f;
  frame.view = camera->ViewMatrix();
  frame.projection = camera->ProjectionMatrix(aspect);
  frame.cameraPosition = camera->Owner().GetTransform().Position();

  const Vec3 toward = -settings.sunDirection;
  // A zero or non-finite direction cannot be normalised, so the light then comes from straight
  // above.
  frame.towardSun = IsFinite(toward) && SqrMagnitude(toward) > 1e-12f ? glm::normalize(toward) : Up;
  const float intensity = std::isfinite(settings.sunIntensity) ? std::max(settings.sunIntensity, 0.0f) : 1.0f;
  frame.sunColor = settings.sunColor * intensity;
  frame.ambientSky = settings.ambientSky;
  frame.ambientGround = settings.ambientGround;

  scene.FindAll(frame.meshes);
  scene.FindAll(frame.lines);
  scene.FindAll(frame.trails);
  for (const MeshRenderer* mesh : frame.meshes) AddMesh(*mesh, *camera, frame);
  for (const LineRenderer* line : frame.lines) AddLine(*line, frame);
  for (const TrailRenderer* trail : frame.trails) AddTrail(*trail, frame);
  // Numbered before sorting, since std::sort does not keep the order of equal elements by itself.
  for (std::size_t i = 0; i < frame.opaque.size(); ++i) frame.opaque[i].order = static_cast<std::uint32_t>(i);
  for (std::size_t i = 0; i < frame.transparent.size(); ++i) frame.transparent[i].order = static_cast<std::uint32_t>(i);

  // Fewer state changes: opaque draws grouped by mesh; blending needs far-to-near order. Ties
  // keep scene order (a plain sort with the index as the last key needs no buffer).
  std::sort(frame.opaque.begin(), frame.opaque.end(), [](const MeshDraw& a, const MeshDraw& b) {
    // Assets compare by pointer, so which group comes first is arbitrary, but draws sharing an
    // asset end up adjacent. The built-in type decides only when neither draw has an asset.
    if (a.asset != b.asset) return a.asset < b.asset;
    if (!a.asset && a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.order < b.order;
  });
  std::sort(frame.transparent.begin(), frame.transparent.end(), [](const MeshDraw& a, const MeshDraw& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.order < b.order;
  });
}

}  // namespace engine
