#pragma once
// The wizard on a participant's visual object ("VisualRoot"). When it wakes it installs the
// wizard model "Duelist/OrvelleDuelistVisual" in place of the scene's placeholder model
// (`characterModel`), makes the spell anchors and adds the animation state and the status
// overlays. After every frame it layers procedural motion over the animated pose: idle bob,
// lean into travel, leg stride, a tilt away from hits, cast pulses of the arms and the core, a
// squash on blink arrival and a shrink on elimination that hides the nameplate.
//
// Pulses, squash and shrink run on unscaled time; the hit tilt on game time. Every part is
// optional: a missing one skips its step. Presentation only: gameplay state is read, never set.
#include <limits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/spells/SpellEnums.h"

namespace game {

class DuelistAnimation;
class WizardCharacterBindings;

class OrvelleDuelistVisual : public engine::Component, public IDuelistVisual {
 public:
  static constexpr const char* WizardTemplate = "Duelist/OrvelleDuelistVisual";
  static constexpr float InstalledIdleBobHeight = 0.015f;
  static constexpr float HitTiltSeconds = 0.3f;
  static constexpr float LocalShoulderScale = 1.16f;
  static constexpr float NameplateHiddenFrom = 0.35f;

  // Parts set in the scene; an installed wizard replaces them with its bindings.
  engine::Ref<engine::Entity> characterModel;
  engine::Ref<engine::Entity> leftArm;
  engine::Ref<engine::Entity> rightArm;
  engine::Ref<engine::Entity> focusOrb;
  engine::Ref<engine::Entity> orvelleCore;
  engine::Ref<engine::Entity> leftShoulder;
  engine::Ref<engine::Entity> rightShoulder;
  engine::Ref<engine::Entity> playerCrest;
  engine::Ref<engine::Entity> nameplate;
  std::vector<engine::Ref<engine::Renderer>> presentationRenderers;

  // Tuning.
  float idleBobHeight = 0.035f;
  float idleBobSpeed = 2.1f;
  float orbHoverHeight = 0.08f;
  float orbHoverSpeed = 2.8f;
  float maximumLeanDegrees = 7.0f;
  float leanResponse = 10.0f;
  float fullLeanSpeed = 6.0f;
  float forceOrbCastDuration = 0.18f;
  float repulseCastDuration = 0.24f;
  float blinkArrivalDuration = 0.16f;
  float eliminationDuration = 0.28f;

  void OnWake() override;
  void OnEnabled() override;
  void OnStart() override;
  void OnAfterFrame() override;

  virtual void PlayCast(SpellId spell);
  virtual void PlayForceOrbCast();
  virtual void PlayRepulseCast();
  virtual void PlayBlinkArrival();
  virtual void PlayHit(const engine::Vec3& direction, float magnitude);
  virtual void PlayElimination();
  void ResetForRound() override;
  void ConfigureIdentity(bool isHumanPlayer, engine::Ref<engine::Entity> configuredNameplate);
  void ConfigureHierarchy(engine::Ref<engine::Entity> model, engine::Ref<engine::Entity> left,
                          engine::Ref<engine::Entity> right, engine::Ref<engine::Entity> orb,
                          engine::Ref<engine::Entity> core, engine::Ref<engine::Entity> leftShoulderPart,
                          engine::Ref<engine::Entity> rightShoulderPart, engine::Ref<engine::Entity> crest,
                          std::vector<engine::Ref<engine::Renderer>> renderers);

  engine::Entity* CenterSpellAnchor() const { return centerAnchor_.Get(); }
  engine::Entity* FeetSpellAnchor() const { return feetAnchor_.Get(); }
  engine::Entity* StatusAnchor() const { return statusAnchor_.Get(); }
  // Virtual: the feedback hub reaches the wizard through these (test doubles stand in).
  virtual engine::Entity* RightHandSpellAnchor() const;
  engine::Entity* LeftHandSpellAnchor() const;
  engine::Entity* ChestSpellAnchor() const;
  WizardCharacterBindings* Wizard() const { return wizard_.Get(); }
  DuelistAnimation* Animation() const { return animationView_.Get(); }
  const std::vector<engine::Ref<engine::Renderer>>& PresentationRenderers() const { return presentationRenderers; }
  bool LocalIdentity() const { return localIdentity_; }
  bool ShrinkActive() const { return eliminationWasActive_; }
  float ReactionStrength() const { return reactionStrength_; }
  const engine::Vec3& ReactionDirection() const { return reactionDirection_; }

 private:
  static constexpr float Never = -std::numeric_limits<float>::infinity();

  float Now() const;
  float GameNow() const;
  void InstallWizard();
  void EnsureAnchors();
  engine::Entity& Anchor(const char* name, const engine::Vec3& at);
  void CacheBasePose();
  void RestoreBasePresentation();
  void SetNameplateShown(bool shown);
  bool Eliminated() const;
  float Pulse(float started, float duration, float t) const;
  void MoveModel(float t, float dt, bool eliminated);
  void Stride(const engine::Vec3& n, float speed01, float dt);
  void MoveOrb(float t, float dt, float fireOrbPulse);
  void PoseCast(float t, float a, float b);
  void Shrink(float t, bool eliminated);

  engine::Vec3 modelBasePosition_{0.0f};
  engine::Vec3 modelBaseScale_{1.0f};
  engine::Vec3 orbBasePosition_{0.0f};
  engine::Vec3 coreBaseScale_{1.0f};
  engine::Vec3 leftShoulderBaseScale_{1.0f};
  engine::Vec3 rightShoulderBaseScale_{1.0f};
  engine::Quat leftArmBaseRotation_ = engine::IdentityRotation();
  engine::Quat rightArmBaseRotation_ = engine::IdentityRotation();

  engine::Quat currentLean_ = engine::IdentityRotation();
  float stridePhase_ = 0.0f;
  float forceOrbCastStarted_ = Never;
  float repulseCastStarted_ = Never;
  float blinkStarted_ = Never;
  float eliminatedStarted_ = Never;
  bool eliminationWasActive_ = false;
  float reactionUntil_ = 0.0f;
  float reactionStrength_ = 0.2f;
  engine::Vec3 reactionDirection_{0.0f};

  engine::Ref<DuelistAnimation> animationView_;
  engine::Ref<PlayerElimination> elimination_;
  engine::Ref<WizardCharacterBindings> wizard_;
  bool localIdentity_ = false;
  engine::Ref<engine::Entity> centerAnchor_;
  engine::Ref<engine::Entity> feetAnchor_;
  engine::Ref<engine::Entity> statusAnchor_;
};

}  // namespace game
