#pragma once
// The six procedural shapes of a pooled effect stroke.
#include <cstdint>

namespace game {

enum class CombatStroke : std::int32_t { Burst = 0, Bolt = 1, Echo = 2, Push = 3, Rune = 4, Temporal = 5 };

}  // namespace game
