#pragma once
// Limits and small formulas of the splitter and the meteor, shared by the authority and the
// projectiles.
#include <cstdint>

#include "engine/core/Math.h"

namespace game {

class M26SpellRules {
 public:
  static constexpr float BaseMeteorTelegraphSeconds = 0.9f;
  static constexpr float MeteorFallHeight = 13.0f;
  // Main splitter projectiles alive at once.
  static constexpr std::int32_t MaximumMainProjectiles = 4;
  // Shard projectiles alive at once.
  static constexpr std::int32_t MaximumShardProjectiles = 28;
  // Hits of one splitter cast's shards on one target.
  static constexpr std::int32_t MaximumShardHitsPerTarget = 2;
  // Shards one split can make (the runtime shard count is kept in 3..7).
  static constexpr std::int32_t MaximumShardsPerSplit = 7;

  // Shard `index` of `count` fans evenly from -spread to +spread degrees about `forward`
  // (positive angles turn from +z towards +x); a single shard flies straight. Zero for an index
  // outside 0..count-1 or a forward too short to be a ground direction.
  static engine::Vec3 ShardDirection(const engine::Vec3& forward, std::int32_t index, std::int32_t count,
                                     float totalSpreadDegrees);
  // 0 outside the radius (or without one); 1 at the centre down to 0.55 at the rim.
  static float MeteorKnockbackScale(float distance, float radius);
  // Away from the centre on the ground; the fallback when closer than 0.05; else world forward.
  static engine::Vec3 MeteorDirection(const engine::Vec3& center, const engine::Vec3& target,
                                      const engine::Vec3& fallback);
};

}  // namespace game
