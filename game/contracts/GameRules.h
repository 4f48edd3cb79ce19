#pragma once
// The immutable rule set of one mode. Exactly two exist: Survival and Sudden.
#include <string_view>

#include "engine/core/Math.h"
#include "game/contracts/GameMode.h"

namespace game {

class SpellDefinition;

class GameRules {
 public:
  static constexpr float DefaultMaxHealth = 100.0f;
  static constexpr float OrbHealthDamage = 4.0f;
  static constexpr float RepulseHealthDamage = 2.0f;
  static constexpr float VoidDamagePerSecond = 35.0f;
  static constexpr float VoidTickSeconds = 0.1f;
  static constexpr float ImpactBarVisualMax = 300.0f;
  static constexpr float ArenaExtent = 10.0f;
  static constexpr float BoundaryHysteresis = 0.08f;

  static const GameRules& Survival();
  static const GameRules& Sudden();
  // Sudden for SuddenSkorrun, Survival for any other value.
  static const GameRules& For(GameMode mode);

  GameMode Mode() const { return mode_; }
  // Health, Void damage and the collapsing arena apply.
  bool HealthEnabled() const { return mode_ == GameMode::OrvelleSurvival; }
  // Leaving the arena eliminates at once.
  bool OutsideMeansImmediateKO() const { return mode_ == GameMode::SuddenSkorrun; }
  std::string_view DisplayName() const;

  // The fixed-platform test: outside when |x| or |z| exceeds the bound (9.92 once exposed,
  // else 10) or y < 0.5.
  static bool IsOutside(const engine::Vec3& position, bool alreadyExposed);

 private:
  constexpr explicit GameRules(GameMode mode) : mode_(mode) {}
  GameMode mode_;
};

}  // namespace game
