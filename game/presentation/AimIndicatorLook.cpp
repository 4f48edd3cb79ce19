/*
 * Dresses an indicator object with a tapered world-space line and a marker made of two flat rings,
 * and returns both so the caller can bind them. Apply restyles the line on each call, but builds
 * the marker and its rings only when no child of that name exists. The line and the rings draw
 * with one material kept in the world's slot, so their different colours are set on the renderers.
 */
#include "game/presentation/AimIndicatorLook.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"

namespace game {
namespace {

struct AimMaterial {
  std::shared_ptr<engine::Material> line;
};

// The material is made on first use in a world and then shared; changing it would alter every line
// and ring drawn with it.
const std::shared_ptr<engine::Material>& LineMaterial(engine::World& world) {
  auto& slot = world.Slot<AimMaterial>();
  if (!slot.line) slot.line = engine::Material::Unlit("AimLine");
  return slot.line;
}

// A flat ring on the ground around the marker's origin.
void AddRing(engine::Entity& marker, const char* name, float radius, float width, const engine::Color& color) {
  constexpr int Points = 28;
  std::vector<engine::Vec3> points;
  points.reserve(Points);
  for (int i = 0; i < Points; ++i) {
    // The 28 points are about 12.9 degrees apart: i = 0 lies at +x and i = 7 at a quarter turn,
    // +z. The last point stops one step short of the first, and SetLoop closes the gap.
    const float a = 6.28318531f * float(i) / float(Points);
    points.push_back({radius * std::cos(a), 0.0f, radius * std::sin(a)});
  }
  engine::Entity& ring = marker.GetScene().CreateEntity(name, &marker.GetTransform());
  auto& line = ring.Add<engine::LineRenderer>();
  line.SetSharedMaterial(LineMaterial(marker.GetScene().GetWorld()));
  // The points are relative to the ring's own object, so the ring travels with the marker.
  line.SetUseWorldSpace(false);
  line.SetLoop(true);
  line.SetPositions(std::move(points));
  line.SetWidth(width, width);
  line.SetColors(color, color);
  line.SetCastShadows(false);
  line.SetReceiveShadows(false);
}

}  // namespace

AimIndicatorLook::Parts AimIndicatorLook::Apply(engine::Entity& indicator) {
  Parts parts;
  engine::LineRenderer* line = indicator.Find<engine::LineRenderer>();
  if (!line) line = &indicator.Add<engine::LineRenderer>();
  line->SetSharedMaterial(LineMaterial(indicator.GetScene().GetWorld()));
  line->SetUseWorldSpace(true);
  line->SetPositionCount(2);
  line->SetWidth(LineStartWidth, LineEndWidth);
  line->SetColors(LineStart, LineEnd);
  line->SetCapVertices(2);
  line->SetCastShadows(false);
  line->SetReceiveShadows(false);
  parts.line = line;

  engine::Entity* marker = indicator.FindChild(MarkerName);
  if (!marker) {
    marker = &indicator.GetScene().CreateEntity(MarkerName, &indicator.GetTransform());
    AddRing(*marker, "MarkerRing", MarkerRadius, 0.09f, LineStart);
    // The core's radius is 0.6 * 0.3 = 0.18.
    AddRing(*marker, "MarkerCore", MarkerRadius * 0.3f, 0.05f, {1.0f, 1.0f, 1.0f, 0.9f});
    // A new marker starts hidden; an existing one keeps whatever active state it had.
    marker->SetActive(false);
  }
  parts.marker = marker;
  return parts;
}

}  // namespace game
