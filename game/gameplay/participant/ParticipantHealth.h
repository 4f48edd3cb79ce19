#pragma once
// A participant's health (0 to 100) and Void exposure; used only in modes with health.
// SetState is the only writer and keeps every value in range.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/contracts/GameMode.h"

namespace game {

class ParticipantHealth : public engine::Component {
 public:
  static constexpr float MaxHealth = 100.0f;

  GameMode Mode() const { return mode_; }
  float CurrentHealth() const { return currentHealth_; }
  bool VoidExposed() const { return voidExposed_; }
  bool HealthEnabled() const;

  // Hands the participant to the world's status hook (the overhead bars), when one is set.
  void OnWake() override;

  // Raised after every effective change.
  engine::Event<> Changed;

  // Clamps health (non-finite → 100), ignores exposure in modes without health, does nothing
  // when nothing changes; a change of exposure with health left plays the Void transition cue.
  void SetState(GameMode mode, float health, bool exposed);
  void ResetForRound(GameMode mode) { SetState(mode, MaxHealth, false); }
  static float Sanitize(float value);

 private:
  GameMode mode_ = GameMode::OrvelleSurvival;
  float currentHealth_ = MaxHealth;
  bool voidExposed_ = false;
};

}  // namespace game
