#pragma once
// Status overlays drawn with lines around one wizard, on its visual object: the shield barrier
// (flashing white when it blocks), impact fragments from impact 100, a Void-exposure ring in the
// arena's theme colour, a pulsing health-danger ring below 30 % health, and the gravity well and
// meteor warning of the spells this participant placed, with the meteor's falling body. It also
// plays small strokes when Void damage ticks and when a time rewind restores health.
//
// The overlays are made when it starts and updated after every frame on game time. Barrier,
// fragments, danger and exposure hide while the participant is eliminated; the gravity well and
// meteor stay drawn until their spell ends. Without an effect player the lines have no material
// and the strokes are skipped; a missing participant component hides what needs it. A non-finite
// centre or position draws nothing.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Color.h"
#include "game/arena/VoidTheme.h"

namespace engine {
class Entity;
class LineRenderer;
class TrailRenderer;
}  // namespace engine

namespace game {

class ParticipantHealth;
class ParticipantSpellState;
class PlayerImpact;
class PlayerElimination;
class ParticipantIdentity;
class OrvelleCollapseController;

class ParticipantStatePresentation : public engine::Component {
 public:
  static constexpr int LinePoints = 24;
  static constexpr float LineWidth = 0.045f;
  static constexpr float BlockFlashSeconds = 0.2f;
  static constexpr float ShieldFadeSeconds = 0.2f;
  static constexpr float VoidPulseInterval = 0.65f;
  static constexpr float RewindWindow = 0.5f;
  static constexpr float MeteorFallSeconds = 0.9f;
  // Where the falling meteor starts, from the impact point.
  static constexpr engine::Vec3 MeteorStartOffset{-3.8f, 13.0f, 2.7f};

  void OnStart() override;
  void OnAfterFrame() override;
  void OnDisabled() override;

  // The 0.2 s barrier block flash (game time).
  virtual void Block();

  int ImpactTier() const { return impactTier_; }
  int TemporalRecoveryPulses() const { return temporalRecoveryPulses_; }
  float HealthDanger() const { return healthDanger_; }
  VoidTheme Theme() const { return theme_; }
  bool ExposureVisible() const { return exposureVisible_; }
  bool ShieldVisible() const { return shieldVisible_; }
  bool Built() const { return built_; }

 private:
  enum Line : int { Shield, ShieldArch, Instability, Exposure, Danger, Gravity, GravityInner, Meteor, MeteorInner, Count };

  engine::LineRenderer* CreateLine(const char* label, float radius, float y, bool vertical, bool broken,
                                   bool worldSpace);
  void BuildMeteorBody();
  void FindParticipant();
  engine::LineRenderer* LineAt(Line line) const;
  void Show(Line line, bool shown);
  void ShowColor(Line line, const engine::Color& color);

  void UpdateGravity(float t);
  void UpdateMeteor();
  void UpdateMeteorBody(const engine::Vec3& center, float remaining);
  void UpdateShield(float t, bool eliminated);
  void UpdateFragments(float t, bool eliminated);
  void UpdateDanger(float t, bool eliminated);
  void UpdateExposure(float t, bool eliminated);
  void UpdateHealthPulses(float t, bool eliminated);
  engine::Color AccentColor() const;

  engine::Ref<ParticipantHealth> health_;
  engine::Ref<ParticipantSpellState> spells_;
  engine::Ref<PlayerImpact> impact_;
  engine::Ref<PlayerElimination> elimination_;
  engine::Ref<ParticipantIdentity> identity_;
  engine::Ref<OrvelleCollapseController> arena_;

  std::array<engine::Ref<engine::LineRenderer>, Count> lines_;
  engine::Ref<engine::Entity> meteorBody_;
  engine::Ref<engine::TrailRenderer> meteorTrail_;

  bool built_ = false;
  bool shieldWasActive_ = false;
  float shieldFadeUntil_ = 0.0f;
  float blockUntil_ = 0.0f;
  float nextVoidPulse_ = 0.0f;
  float healthRiseUntil_ = 0.0f;
  float lastHealth_ = 100.0f;
  bool pendingHealthRise_ = false;

  int impactTier_ = 0;
  int temporalRecoveryPulses_ = 0;
  float healthDanger_ = 0.0f;
  VoidTheme theme_ = VoidTheme::Orvelle;
  bool exposureVisible_ = false;
  bool shieldVisible_ = false;
};

}  // namespace game
