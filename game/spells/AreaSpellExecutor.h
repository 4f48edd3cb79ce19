#pragma once
// Carries out the area kind (Repulse): a burst around the caster that submits one hit per
// participant within the runtime radius, pushing each outward, then shows the burst. The cast
// succeeds also when nobody is in range.
//
// The overlap buffer starts at 64 colliders and doubles, up to 256, whenever a query fills it;
// beyond that one allocating query is made and the buffer grown to hold its result.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Profiler.h"
#include "engine/physics/RayHit.h"
#include "game/spells/ISpellExecutor.h"

namespace engine {
class Collider;
}

namespace game {

class ParticipantIdentity;

class AreaSpellExecutor : public engine::Component, public ISpellExecutor {
 public:
  static constexpr int InitialOverlapResults = 64;
  static constexpr int MaximumCachedOverlapResults = 256;

  // Set when the scene is built.
  std::uint32_t targetLayers = engine::AllLayers;

  AreaSpellExecutor();

  bool Supports(const RuntimeSpellState* spell) const override;
  bool TryExecute(const RuntimeSpellState& spell, const SpellCastContext& context) override;

  // The current capacity of the reusable overlap buffer.
  std::size_t OverlapCapacity() const { return overlapResults_.size(); }
  const engine::ProfilerMarker& QueryMarker() const { return queryMarker_; }

 private:
  // Fills the buffer with every collider in the sphere; returns how many.
  int CollectOverlaps(const engine::Vec3& origin, float radius);

  std::vector<engine::Collider*> overlapResults_;
  std::vector<const ParticipantIdentity*> affectedTargets_;
  engine::ProfilerMarker queryMarker_{"OrvelleSkorrun.Spells.RepulseQuery"};
};

}  // namespace game
