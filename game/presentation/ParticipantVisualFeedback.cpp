#include "game/presentation/ParticipantVisualFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/PresentationProfile.h"

namespace game {
namespace {

bool IsFinite(const engine::Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

engine::Color BaseColorOf(const engine::Renderer& renderer) {
  const engine::Material* material = renderer.SharedMaterial().get();
  if (!material) return engine::Color::White();
  if (material->HasProperty(ParticipantVisualFeedback::BaseColorId)) {
    return material->GetColor(ParticipantVisualFeedback::BaseColorId);
  }
  if (material->HasProperty(ParticipantVisualFeedback::ColorId)) return material->GetColor(ParticipantVisualFeedback::ColorId);
  return engine::Color::White();
}

int DangerTierOf(float impact) {
  if (impact >= 150.0f) return 3;
  if (impact >= 100.0f) return 2;
  if (impact >= 50.0f) return 1;
  return 0;
}

constexpr std::array<float, 4> PulseAmplitude = {0.0f, 0.08f, 0.16f, 0.28f};
constexpr std::array<float, 4> EmissionFloor = {0.12f, 0.35f, 0.75f, 1.35f};

}  // namespace

float ParticipantVisualFeedback::Now() const { return engine::World::Current().GetTime().UnscaledTime(); }

void ParticipantVisualFeedback::OnWake() { Cache(); }

void ParticipantVisualFeedback::OnEnabled() {
  Cache();
  ObserveImpact();
}

void ParticipantVisualFeedback::Cache() {
  playerImpact_ = FindRef<PlayerImpact>();
  renderers_ = participantRenderers;
  if (renderers_.empty()) {
    if (auto* own = Find<engine::Renderer>()) renderers_.emplace_back(own);
  }
  baseColors_.clear();
  baseColors_.reserve(renderers_.size());
  for (const auto& ref : renderers_) {
    const engine::Renderer* renderer = ref.Get();
    baseColors_.push_back(renderer ? BaseColorOf(*renderer) : engine::Color::White());
  }
  cached_ = true;
  LayIdentityAccent();
}

void ParticipantVisualFeedback::LayIdentityAccent() {
  if (!identityAccent_) return;
  for (std::size_t i = 0; i < renderers_.size() && i < baseColors_.size(); ++i) {
    const engine::Renderer* renderer = renderers_[i].Get();
    if (renderer && PresentationProfile::IsIdentityAccent(renderer->Owner().Name())) baseColors_[i] = *identityAccent_;
  }
}

void ParticipantVisualFeedback::Configure(std::vector<engine::Ref<engine::Renderer>> configuredRenderers) {
  participantRenderers = std::move(configuredRenderers);
  Cache();
  ApplyTint();
}

void ParticipantVisualFeedback::Configure(engine::Renderer* configuredRenderer) {
  std::vector<engine::Ref<engine::Renderer>> one;
  if (configuredRenderer) one.emplace_back(configuredRenderer);
  Configure(std::move(one));
}

void ParticipantVisualFeedback::SetIdentityColor(const engine::Color& accent) {
  if (!IsFinite(accent)) return;
  if (!cached_) Cache();
  identityAccent_ = accent;
  LayIdentityAccent();
  ApplyTint();
}

void ParticipantVisualFeedback::Flash(const engine::Color& color, float duration) {
  if (!IsFinite(color) || !std::isfinite(duration)) return;
  const float now = Now();
  flashColor_ = color;
  flashStarted_ = now;
  flashUntil_ = now + std::max(duration, 0.01f);
  // Even a flash shorter than a frame is drawn away on the frame after it.
  wasFlashing_ = true;
  ApplyTint();
}

void ParticipantVisualFeedback::ObserveImpact() {
  const PlayerImpact* impact = playerImpact_.Get();
  const float current = impact ? impact->CurrentImpact() : 0.0f;
  if (!std::isnan(lastObservedImpact_) && engine::Approximately(current, lastObservedImpact_)) return;
  lastObservedImpact_ = current;
  dangerTier_ = DangerTierOf(current);
  ApplyTint();
}

void ParticipantVisualFeedback::OnFrame() {
  ObserveImpact();
  const bool flashing = Now() < flashUntil_;
  if (flashing || dangerTier_ > 0 || wasFlashing_) ApplyTint();
  wasFlashing_ = flashing;
}

void ParticipantVisualFeedback::ApplyTint() {
  if (renderers_.empty()) return;
  const float u = Now();
  const std::size_t tier = static_cast<std::size_t>(std::clamp(dangerTier_, 0, 3));
  const float speed = tier == 3 ? dangerPulseSpeed : subtlePulseSpeed;
  const float pulse = tier == 0 ? 0.0f : PulseAmplitude[tier] * (0.5f + 0.5f * std::sin(speed * u));
  const float flash = u < flashUntil_
                          ? std::clamp((flashUntil_ - u) / std::max(flashUntil_ - flashStarted_, 0.01f), 0.0f, 1.0f)
                          : 0.0f;
  for (std::size_t i = 0; i < renderers_.size(); ++i) {
    engine::Renderer* renderer = renderers_[i].Get();
    if (!renderer) continue;
    const engine::Color base = i < baseColors_.size() ? baseColors_[i] : engine::Color::White();
    engine::Color c = engine::Lerp(base, engine::Color::White(), pulse);
    if (flash > 0.0f) c = engine::Lerp(c, flashColor_, flash);
    // The block only ever holds these three values, so overwriting them is the same as
    // clearing it first, and it keeps its storage from frame to frame.
    propertyBlock_.SetColor(BaseColorId, c);
    propertyBlock_.SetColor(ColorId, c);
    propertyBlock_.SetColor(EmissionColorId, base * (pulse + EmissionFloor[tier]));
    renderer->SetPropertyBlock(propertyBlock_);
  }
}

}  // namespace game
