#include "game/presentation/ParticipantStatePresentation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderProperty.h"
#include "engine/render/TrailRenderer.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/PresentationProfile.h"
#include "game/spells/ParticipantSpellState.h"

namespace game {
namespace {

using engine::Color;
using engine::Vec3;

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float TwoPi = 2.0f * Pi;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Frac(float v) { return v - std::floor(v); }

struct Chunk {
  const char* name;
  Vec3 position;
  Vec3 scale;
};
constexpr std::array<Chunk, 3> MeteorChunks = {{
    {"MeteorChunkA", {0.34f, 0.08f, 0.18f}, {0.48f, 0.34f, 0.42f}},
    {"MeteorChunkB", {-0.25f, 0.2f, -0.16f}, {0.38f, 0.5f, 0.32f}},
    {"MeteorChunkC", {0.03f, -0.28f, -0.2f}, {0.42f, 0.3f, 0.46f}},
}};
constexpr Vec3 MeteorSpin{310.0f, 225.0f, -180.0f};  // degrees per second of game time

std::shared_ptr<engine::Material> SharedLineMaterial() {
  const CombatVFXController* effects = CombatVFXController::Instance();
  return effects ? effects->RingMaterial() : nullptr;
}

void Tint(engine::Renderer& renderer, const Color& color) {
  engine::MaterialPropertyBlock block;
  renderer.GetPropertyBlock(block);
  block.SetColor(engine::ShaderProperty::BaseColor, color);
  block.SetColor(engine::ShaderProperty::Color, color);
  renderer.SetPropertyBlock(block);
}

}  // namespace

engine::LineRenderer* ParticipantStatePresentation::CreateLine(const char* label, float radius, float y, bool vertical,
                                                              bool broken, bool worldSpace) {
  engine::Entity& object = GetScene().CreateEntity(label, &GetTransform());
  auto& line = object.Add<engine::LineRenderer>();
  line.SetUseWorldSpace(worldSpace);
  line.SetLoop(true);
  line.SetPositionCount(LinePoints);
  for (int i = 0; i < LinePoints; ++i) {
    const float a = float(i) * Pi / 12.0f;
    const float r = (broken && i % 3 == 0) ? radius * 0.8f : radius;
    line.SetPosition(i, vertical ? Vec3(r * std::cos(a), y + r * std::sin(a), 0.0f)
                                 : Vec3(r * std::cos(a), y, r * std::sin(a)));
  }
  line.SetWidth(LineWidth, LineWidth);
  line.SetSharedMaterial(SharedLineMaterial());
  line.SetCastShadows(false);
  line.SetReceiveShadows(false);
  line.SetEnabled(false);
  return &line;
}

void ParticipantStatePresentation::OnStart() {
  FindParticipant();
  impact_ = engine::RefTo(Owner().FindInParents<PlayerImpact>());
  elimination_ = engine::RefTo(Owner().FindInParents<PlayerElimination>());
  identity_ = engine::RefTo(Owner().FindInParents<ParticipantIdentity>());
  arena_ = GetScene().FindFirstRef<OrvelleCollapseController>();
  lastHealth_ = health_ ? health_->CurrentHealth() : 100.0f;

  lines_[Shield] = engine::RefTo(CreateLine("BarrierEquator", 0.9f, -0.12f, false, false, false));
  engine::LineRenderer* arch = CreateLine("BarrierArch", 0.9f, -0.12f, true, false, false);
  arch->GetTransform().SetLocalScale({1.0f, 1.4f, 1.0f});
  arch->GetTransform().SetLocalPosition({0.0f, 0.25f, 0.0f});
  lines_[ShieldArch] = engine::RefTo(arch);
  lines_[Instability] = engine::RefTo(CreateLine("ImpactFragments", 0.65f, -0.72f, false, true, false));
  lines_[Exposure] = engine::RefTo(CreateLine("VoidExposure", 0.74f, -0.66f, false, true, false));
  lines_[Danger] = engine::RefTo(CreateLine("HealthDanger", 0.32f, -0.74f, false, false, false));
  lines_[Gravity] = engine::RefTo(CreateLine("GravityWell", 1.0f, 0.0f, false, true, true));
  lines_[GravityInner] = engine::RefTo(CreateLine("GravityWellCore", 1.0f, 0.0f, false, true, true));
  lines_[Meteor] = engine::RefTo(CreateLine("MeteorWarning", 1.0f, 0.0f, false, true, true));
  lines_[MeteorInner] = engine::RefTo(CreateLine("MeteorCountdown", 1.0f, 0.0f, false, false, true));
  BuildMeteorBody();
  built_ = true;
}

void ParticipantStatePresentation::BuildMeteorBody() {
  engine::Scene& scene = GetScene();
  const Color meteor = PresentationProfile::SpellColor(SpellId::Meteor);
  engine::Entity& body = engine::CreatePrimitive(scene, engine::PrimitiveType::Sphere, "FallingMeteor");
  body.GetTransform().SetParent(&GetTransform(), false);
  if (auto* renderer = body.Find<engine::MeshRenderer>()) {
    renderer->SetCastShadows(true);
    renderer->SetReceiveShadows(false);
    Tint(*renderer, engine::Lerp(meteor, Color{0.16f, 0.055f, 0.025f, 1.0f}, 0.68f));
  }
  const Color chunkColor = engine::Lerp(meteor, Color::White(), 0.12f);
  for (const Chunk& chunk : MeteorChunks) {
    engine::Entity& part = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, chunk.name);
    engine::Transform& transform = part.GetTransform();
    transform.SetParent(&body.GetTransform(), false);
    transform.SetLocalPosition(chunk.position);
    transform.SetLocalScale(chunk.scale);
    transform.SetLocalRotation(engine::EulerToRotation(chunk.position * 170.0f));
    if (auto* renderer = part.Find<engine::MeshRenderer>()) Tint(*renderer, chunkColor);
  }
  auto& trail = body.Add<engine::TrailRenderer>();
  trail.SetTime(0.34f);
  trail.SetMinVertexDistance(0.08f);
  trail.SetWidthCurve(std::vector<engine::Vec2>{{0.0f, 1.15f}, {0.35f, 0.62f}, {1.0f, 0.04f}});
  trail.SetCornerVertices(3);
  trail.SetCapVertices(3);
  trail.SetAlignment(engine::TrailAlignment::View);
  trail.SetCastShadows(false);
  trail.SetReceiveShadows(false);
  trail.SetSharedMaterial(SharedLineMaterial());
  trail.SetStartColor(meteor.WithAlpha(0.98f));
  trail.SetEndColor(Color{1.0f, 0.18f, 0.02f, 0.0f});
  body.SetActive(false);
  meteorBody_ = engine::RefTo(&body);
  meteorTrail_ = engine::RefTo(&trail);
}

void ParticipantStatePresentation::FindParticipant() {
  if (!health_) health_ = engine::RefTo(Owner().FindInParents<ParticipantHealth>());
  if (!spells_) spells_ = engine::RefTo(Owner().FindInParents<ParticipantSpellState>());
}

engine::LineRenderer* ParticipantStatePresentation::LineAt(Line line) const { return lines_[line].Get(); }

void ParticipantStatePresentation::Show(Line line, bool shown) {
  engine::LineRenderer* renderer = LineAt(line);
  if (renderer && renderer->Enabled() != shown) renderer->SetEnabled(shown);
}

void ParticipantStatePresentation::ShowColor(Line line, const Color& color) {
  if (engine::LineRenderer* renderer = LineAt(line)) renderer->SetColors(color, color);
}

void ParticipantStatePresentation::Block() { blockUntil_ = GetScene().GetWorld().GetTime().GameTime() + BlockFlashSeconds; }

void ParticipantStatePresentation::OnAfterFrame() {
  if (!built_) return;
  const float t = GetScene().GetWorld().GetTime().GameTime();
  FindParticipant();
  const PlayerElimination* elimination = elimination_.Get();
  const bool eliminated = elimination && elimination->IsEliminated();
  UpdateGravity(t);
  UpdateMeteor();
  UpdateShield(t, eliminated);
  UpdateFragments(t, eliminated);
  UpdateDanger(t, eliminated);
  UpdateExposure(t, eliminated);
  UpdateHealthPulses(t, eliminated);
}

void ParticipantStatePresentation::UpdateGravity(float t) {
  const ParticipantSpellState* spells = spells_.Get();
  const bool active = spells && spells->GravityActive() && engine::IsFinite(spells->GravityCenter());
  if (active) {
    const Vec3 center = spells->GravityCenter();
    const float radius = spells->GravityRadius();
    const float breathe = 0.94f + 0.06f * std::sin(7.0f * t);
    engine::LineRenderer* outer = LineAt(Gravity);
    engine::LineRenderer* inner = LineAt(GravityInner);
    for (int i = 0; i < LinePoints; ++i) {
      const float a = TwoPi * float(i) / float(LinePoints) + 0.35f * t;
      const float k = i % 3 == 0 ? 0.9f : 1.0f;
      if (outer) {
        outer->SetPosition(i, center + Vec3(std::cos(a) * radius * k * breathe, 0.05f, std::sin(a) * radius * k * breathe));
      }
      if (inner) {
        inner->SetPosition(i, center + Vec3(std::cos(-1.7f * a) * 0.38f * radius, 0.075f,
                                            std::sin(-1.7f * a) * 0.38f * radius));
      }
    }
    const Color color = PresentationProfile::SpellColor(SpellId::GravityWell);
    ShowColor(Gravity, color.WithAlpha(0.88f));
    ShowColor(GravityInner, engine::Lerp(color, Color::White(), 0.45f).WithAlpha(0.92f));
  }
  Show(Gravity, active);
  Show(GravityInner, active);
}

void ParticipantStatePresentation::UpdateMeteor() {
  const ParticipantSpellState* spells = spells_.Get();
  const bool active = spells && spells->MeteorActive() && engine::IsFinite(spells->MeteorCenter());
  engine::Entity* body = meteorBody_.Get();
  if (active) {
    const Vec3 center = spells->MeteorCenter();
    const float radius = spells->MeteorRadius();
    const float remaining = Clamp01(float((spells->MeteorImpactsAt() - ParticipantSpellState::Clock()) / MeteorFallSeconds));
    const bool appearing = body && !body->ActiveSelf();
    if (appearing) body->SetActive(true);
    engine::LineRenderer* warning = LineAt(Meteor);
    engine::LineRenderer* countdown = LineAt(MeteorInner);
    for (int i = 0; i < LinePoints; ++i) {
      const float b = TwoPi * float(i) / float(LinePoints);
      const float k = i % 2 == 1 ? 0.88f : 1.0f;
      if (warning) warning->SetPosition(i, center + Vec3(std::cos(b) * radius * k, 0.07f, std::sin(b) * radius * k));
      if (countdown) {
        countdown->SetPosition(i, center + Vec3(std::cos(b) * remaining * radius, 0.09f, std::sin(b) * remaining * radius));
      }
    }
    UpdateMeteorBody(center, remaining);
    // Cleared after the move: a trail cleared at the old place would streak from there.
    if (appearing) {
      if (engine::TrailRenderer* trail = meteorTrail_.Get()) trail->Clear();
    }
    const Color color = PresentationProfile::SpellColor(SpellId::Meteor);
    ShowColor(Meteor, color.WithAlpha(0.95f));
    ShowColor(MeteorInner, engine::Lerp(color, Color::White(), 0.45f).WithAlpha(0.82f));
  } else if (body && body->ActiveSelf()) {
    body->SetActive(false);
  }
  Show(Meteor, active);
  Show(MeteorInner, active);
}

void ParticipantStatePresentation::UpdateMeteorBody(const Vec3& center, float remaining) {
  engine::Entity* body = meteorBody_.Get();
  if (!body) return;
  const float a = 1.0f - Clamp01(remaining);
  const float e = 3.0f * a * a - 2.0f * a * a * a;
  engine::Transform& transform = body->GetTransform();
  const Vec3 start = center + MeteorStartOffset;
  const Vec3 end = center + engine::Up * 0.48f;
  transform.SetPosition(start + (end - start) * e);
  transform.SetLocalScale(Vec3(0.72f + 0.36f * a));
  const float dt = GetScene().GetWorld().GetTime().DeltaTime();
  transform.SetLocalRotation(transform.LocalRotation() * engine::EulerToRotation(MeteorSpin * dt));
}

engine::Color ParticipantStatePresentation::AccentColor() const {
  const ParticipantIdentity* identity = identity_.Get();
  return identity ? NetworkParticipantPresentation::AccentColor(identity->participantId) : Color{0.0f, 1.0f, 1.0f, 1.0f};
}

void ParticipantStatePresentation::UpdateShield(float t, bool eliminated) {
  const ParticipantSpellState* spells = spells_.Get();
  const bool active = spells && !eliminated && spells->ShieldActive();
  if (shieldWasActive_ && !active) shieldFadeUntil_ = t + ShieldFadeSeconds;
  shieldWasActive_ = active;
  const float alpha = active ? 0.55f : 0.55f * Clamp01((shieldFadeUntil_ - t) / ShieldFadeSeconds);
  shieldVisible_ = alpha > 0.0f && !eliminated;
  if (shieldVisible_) {
    const float whiten = t < blockUntil_ ? 0.9f : 0.3f;
    const Color color = engine::Lerp(AccentColor(), Color::White(), whiten).WithAlpha(alpha);
    ShowColor(Shield, color);
    ShowColor(ShieldArch, color);
  }
  Show(Shield, shieldVisible_);
  Show(ShieldArch, shieldVisible_);
}

void ParticipantStatePresentation::UpdateFragments(float t, bool eliminated) {
  const PlayerImpact* impact = impact_.Get();
  impactTier_ = impact ? PresentationProfile::ImpactTier(impact->CurrentImpact()) : 0;
  const bool shown = !eliminated && impactTier_ >= 2;
  if (shown) {
    const float tier = float(impactTier_);
    const float d = Clamp01((tier - 1.0f) / 3.0f);
    ShowColor(Instability, Color{1.0f, 0.7f - 0.48f * d, 0.16f - 0.08f * d, 0.22f + 0.12f * tier});
    if (engine::LineRenderer* line = LineAt(Instability)) {
      engine::Transform& transform = line->GetTransform();
      transform.SetLocalRotation(engine::YawRotation(t * (12.0f + 4.0f * tier)));
      transform.SetLocalScale(Vec3(1.0f + 0.025f * tier * std::sin(3.0f * t)));
    }
  }
  Show(Instability, shown);
}

void ParticipantStatePresentation::UpdateDanger(float t, bool eliminated) {
  const ParticipantHealth* health = health_.Get();
  healthDanger_ =
      health ? PresentationProfile::HealthDanger(health->HealthEnabled(), health->CurrentHealth(), ParticipantHealth::MaxHealth)
             : 0.0f;
  const bool shown = !eliminated && healthDanger_ > 0.0f;
  if (shown) ShowColor(Danger, Color{1.0f, 0.25f, 0.25f, healthDanger_ * (0.25f + 0.12f * std::sin(3.0f * t))});
  Show(Danger, shown);
}

void ParticipantStatePresentation::UpdateExposure(float t, bool eliminated) {
  const OrvelleCollapseController* arena = arena_.Get();
  theme_ = arena && arena->Definition() ? arena->Definition()->Theme() : VoidTheme::Orvelle;
  const ParticipantHealth* health = health_.Get();
  exposureVisible_ = health && !eliminated && health->VoidExposed();
  if (exposureVisible_) {
    ShowColor(Exposure, PresentationProfile::VoidColor(theme_).WithAlpha(0.65f));
    if (engine::LineRenderer* line = LineAt(Exposure)) {
      engine::Transform& transform = line->GetTransform();
      const bool vacuum = theme_ == VoidTheme::Vacuum;
      const float turnRate = theme_ == VoidTheme::Poison ? -22.0f : 35.0f;
      transform.SetLocalRotation(engine::EulerToRotation({vacuum ? 35.0f : 0.0f, t * turnRate, 0.0f}));
      transform.SetLocalScale(Vec3(vacuum ? 1.0f - 0.12f * Frac(t) : 1.0f + 0.05f * std::sin(2.0f * t)));
    }
  }
  Show(Exposure, exposureVisible_);
}

void ParticipantStatePresentation::UpdateHealthPulses(float t, bool eliminated) {
  const ParticipantHealth* health = health_.Get();
  if (!health) return;
  const float current = health->CurrentHealth();
  const Vec3 position = health->GetTransform().Position();
  CombatVFXController* effects = CombatVFXController::Instance();
  if (exposureVisible_ && current < lastHealth_ && t >= nextVoidPulse_) {
    nextVoidPulse_ = t + VoidPulseInterval;
    if (effects && engine::IsFinite(position)) {
      const CombatStroke shape = theme_ == VoidTheme::Storm ? CombatStroke::Bolt : CombatStroke::Rune;
      effects->PlayStroke(shape, position - engine::Up * 0.5f, position + engine::Up * 0.5f,
                          PresentationProfile::VoidColor(theme_).WithAlpha(0.65f), 0.9f, 0.24f);
    }
  }
  if (current > lastHealth_) {
    pendingHealthRise_ = true;
    healthRiseUntil_ = t + RewindWindow;
  }
  if (!eliminated && health->HealthEnabled() && pendingHealthRise_ && t < healthRiseUntil_) {
    const DuelistAnimation* animation = Find<DuelistAnimation>();
    if (animation && animation->IsRewinding()) {
      if (effects && engine::IsFinite(position)) {
        effects->PlayStroke(CombatStroke::Rune, position, position, Color{0.7f, 0.85f, 1.0f, 1.0f}, 1.0f, 0.4f);
      }
      pendingHealthRise_ = false;
      ++temporalRecoveryPulses_;
    }
  }
  lastHealth_ = current;
}

void ParticipantStatePresentation::OnDisabled() {
  for (int line = 0; line < Count; ++line) Show(static_cast<Line>(line), false);
  if (engine::Entity* body = meteorBody_.Get()) body->SetActive(false);
  shieldWasActive_ = false;
  blockUntil_ = 0.0f;
  nextVoidPulse_ = 0.0f;
  shieldFadeUntil_ = 0.0f;
  pendingHealthRise_ = false;
  shieldVisible_ = false;
  exposureVisible_ = false;
}

}  // namespace game
