/*
 * Turns an aim into a two-point line and an optional marker. The two Show methods store direction,
 * length and mode, switch the objects on or off and then call Place, which works out both line
 * ends from the stored state. OnAfterFrame calls Place again while isVisible_ is set, so the line
 * follows a moving source without new input. Hide clears both flags, which stops that repetition.
 */
#include "game/presentation/AimIndicator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "game/contracts/PlanarDirection.h"

namespace game {

void AimIndicator::Configure(engine::Ref<engine::Entity> sourceObject, engine::Ref<engine::LineRenderer> line,
                             engine::Ref<engine::Entity> marker) {
  source = sourceObject;
  lineRenderer = line;
  destinationMarker = marker;
  Hide();
}

void AimIndicator::OnWake() {
  if (!lineRenderer) lineRenderer = Owner().Find<engine::LineRenderer>();
  Hide();
}

void AimIndicator::ShowDirection(const engine::Vec3& direction, float length) {
  SetDirection(direction);
  // The finite test has to come before the clamp: std::max(length, MinimumLength) would hand a NaN
  // length straight back. A length of 0.02 becomes 0.1, and an infinite one leaves the last length
  // in place.
  indicatorLength = std::isfinite(length) ? std::max(length, MinimumLength) : indicatorLength;
  showsDestination_ = false;
  isVisible_ = true;
  if (engine::LineRenderer* line = lineRenderer.Get()) line->SetEnabled(true);
  if (engine::Entity* marker = destinationMarker.Get()) marker->SetActive(false);
  Place();
}

void AimIndicator::ShowDestination(const engine::Vec3& direction, const engine::Vec3& destination) {
  if (!engine::IsFinite(destination)) {
    // A broken destination still leaves a usable direction, so this falls back to a plain line of
    // the current length with the marker off.
    ShowDirection(direction, indicatorLength);
    return;
  }
  SetDirection(direction);
  const engine::Vec3 offset = engine::Flatten(destination - SourcePosition());
  // Measured on the ground from x and z alone: an offset of 3 in x and 4 in z gives 5, whatever
  // the height difference.
  indicatorLength = std::max(std::sqrt(offset.x * offset.x + offset.z * offset.z), MinimumLength);
  showsDestination_ = true;
  isVisible_ = true;
  if (engine::LineRenderer* line = lineRenderer.Get()) line->SetEnabled(true);
  if (engine::Entity* marker = destinationMarker.Get()) {
    marker->SetActive(true);
    // The marker's height is decided here, from the destination; Place later rewrites x and z but
    // keeps this y.
    marker->GetTransform().SetPosition(destination + engine::Vec3(0.0f, MarkerLift, 0.0f));
  }
  Place();
}

void AimIndicator::Hide() {
  isVisible_ = false;
  showsDestination_ = false;
  if (engine::LineRenderer* line = lineRenderer.Get()) line->SetEnabled(false);
  if (engine::Entity* marker = destinationMarker.Get()) marker->SetActive(false);
}

void AimIndicator::OnAfterFrame() {
  if (isVisible_) Place();
}

void AimIndicator::SetDirection(const engine::Vec3& direction) { TryPlanarDirection(direction, aimDirection_); }

engine::Vec3 AimIndicator::SourcePosition() const {
  if (const engine::Entity* e = source.Get()) return e->GetTransform().Position();
  return GetTransform().Position();
}

void AimIndicator::Place() {
  engine::LineRenderer* line = lineRenderer.Get();
  if (!line || !source) return;
  const engine::Vec3 start = SourcePosition() + engine::Vec3(0.0f, heightOffset, 0.0f);
  const engine::Vec3 end = start + aimDirection_ * indicatorLength;
  engine::Entity* marker = destinationMarker.Get();
  if (!engine::IsFinite(start) || !engine::IsFinite(end)) {
    // A wizard somewhere impossible: show nothing until it is back.
    line->SetEnabled(false);
    if (marker) marker->SetActive(false);
    return;
  }
  // The branch above leaves isVisible_ set, so the first frame with finite ends arrives here and
  // switches the line back on.
  if (!line->Enabled()) line->SetEnabled(true);
  if (line->PositionCount() != 2) line->SetPositionCount(2);
  line->SetPosition(0, start);
  line->SetPosition(1, end);
  if (showsDestination_ && marker) {
    if (!marker->ActiveSelf()) marker->SetActive(true);
    engine::Transform& m = marker->GetTransform();
    const engine::Vec3 p = m.Position();
    // The marker sits at the line's end, so when the source moves after ShowDestination the marker
    // moves along with it until a new destination is given.
    m.SetPosition({end.x, p.y, end.z});
  }
}

}  // namespace game
