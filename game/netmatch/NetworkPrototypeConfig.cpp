/*
 * Looks up spawn points and derives each facing from them.
 */
#include "game/netmatch/NetworkPrototypeConfig.h"

namespace game {

engine::Vec3 NetworkPrototypeConfig::GetSpawnPosition(int participantId) {
  if (participantId < 0 || participantId >= MaxPlayers) return SpawnPositions[0];
  return SpawnPositions[participantId];
}

engine::Quat NetworkPrototypeConfig::GetSpawnRotation(int participantId) {
  engine::Vec3 direction = ArenaCenter - GetSpawnPosition(participantId);
  direction.y = 0.0f;
  // Participant 0 at (-6, -6) gives 36 + 36 = 72, so the facing is (0.707, 0.707) in x and z.
  const float squared = direction.x * direction.x + direction.z * direction.z;
  if (squared <= 1e-4f) return engine::IdentityRotation();
  return engine::LookRotation(direction / std::sqrt(squared));
}

}  // namespace game
