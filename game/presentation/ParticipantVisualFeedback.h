#pragma once
// Tints a participant's renderers through their property blocks: the identity accent on the
// accent parts, a pulse that grows with impact danger and short flashes on hits. Runs every
// frame on unscaled time; it only writes the renderers' blocks, never their materials.
//
// Danger tiers (apart from the overlays' impact tiers): 3 from impact 150, 2 from 100, 1 from
// 50, else 0. The identity accent survives every re-caching of the base colours (enable,
// Configure): it is remembered and laid over the freshly cached colours again.
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Color.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProperty.h"

namespace game {

class PlayerImpact;

class ParticipantVisualFeedback : public engine::Component {
 public:
  static constexpr engine::ShaderPropertyId BaseColorId = engine::PropertyToId("_BaseColor");
  static constexpr engine::ShaderPropertyId ColorId = engine::PropertyToId("_Color");
  static constexpr engine::ShaderPropertyId EmissionColorId = engine::PropertyToId("_EmissionColor");

  // Set when the scene is built; empty means the object's own renderer, or none.
  std::vector<engine::Ref<engine::Renderer>> participantRenderers;
  float subtlePulseSpeed = 2.5f;
  float dangerPulseSpeed = 5.0f;

  void OnWake() override;
  void OnEnabled() override;
  void OnFrame() override;

  // Flashes toward `color`, fading over max(duration, 0.01) s; non-finite input is ignored.
  virtual void Flash(const engine::Color& color, float duration);
  // The accent parts take `accent` as their base colour; a non-finite colour is ignored.
  void SetIdentityColor(const engine::Color& accent);
  void Configure(std::vector<engine::Ref<engine::Renderer>> configuredRenderers);
  void Configure(engine::Renderer* configuredRenderer);

  int DangerTier() const { return dangerTier_; }
  // A hit flash is still fading over the participant's colours.
  bool IsFlashing() const { return Now() < flashUntil_; }
  const std::vector<engine::Color>& BaseColors() const { return baseColors_; }
  const std::vector<engine::Ref<engine::Renderer>>& Renderers() const { return renderers_; }

 private:
  void Cache();
  void LayIdentityAccent();
  void ObserveImpact();
  void ApplyTint();
  float Now() const;

  std::vector<engine::Ref<engine::Renderer>> renderers_;
  engine::Ref<PlayerImpact> playerImpact_;
  engine::MaterialPropertyBlock propertyBlock_;
  std::vector<engine::Color> baseColors_;
  std::optional<engine::Color> identityAccent_;
  int dangerTier_ = 0;
  float flashUntil_ = 0.0f;
  float flashStarted_ = 0.0f;
  engine::Color flashColor_ = engine::Color::White();
  float lastObservedImpact_ = std::numeric_limits<float>::quiet_NaN();
  bool wasFlashing_ = false;
  bool cached_ = false;
};

}  // namespace game
