#include "game/presentation/CombatVFXController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/presentation/CameraShakeController.h"
#include "game/presentation/CombatFeedbackController.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/PooledRingEffect.h"
#include "game/presentation/PresentationProfile.h"

namespace game {
namespace {

using engine::Color;
using engine::Up;
using engine::Vec3;

struct InstanceSlot {
  engine::Ref<CombatVFXController> instance;
};

constexpr Vec3 Forward = engine::Forward;
constexpr Color White = Color::White();
constexpr Color RepulseFloorColor{0.35f, 0.75f, 1.0f, 0.9f};
constexpr Color BlinkFloorColor{0.65f, 0.35f, 1.0f, 0.95f};
constexpr Color EliminationBurstColor{0.8f, 0.5f, 1.0f, 1.0f};
constexpr Color EliminationRingColor{1.0f, 0.3f, 0.12f, 1.0f};
constexpr Color ExtremeKnockbackColor{1.0f, 0.2f, 0.08f, 1.0f};
constexpr Color KnockbackColor{1.0f, 0.65f, 0.15f, 0.9f};

Color WithAlpha(Color c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace

CombatVFXController* CombatVFXController::Instance() {
  engine::World* world = engine::World::CurrentOrNull();
  auto* slot = world ? world->FindSlot<InstanceSlot>() : nullptr;
  return slot ? slot->instance.Get() : nullptr;
}

void CombatVFXController::OnWake() {
  engine::PerWorld<InstanceSlot>::Get().instance = this;
  // Hits and cues that need no hub still reach this player.
  CombatFeedbackController::ListenToGameplay();
  BuildPools();
}

void CombatVFXController::OnDisabled() { ClearTransientEffects(); }

void CombatVFXController::OnDestroyed() {
  auto& slot = engine::PerWorld<InstanceSlot>::Get();
  if (slot.instance.Get() == this) slot.instance.Reset();
}

void CombatVFXController::BuildPools() {
  engine::Scene& scene = GetScene();
  const int strokeCount = engine::RenderSettings::Current().qualityLevel == 0 ? LowQualityStrokePoolSize : StrokePoolSize;
  strokes_.clear();
  strokes_.reserve(static_cast<std::size_t>(strokeCount));
  for (int i = 0; i < strokeCount; ++i) {
    engine::Entity& child = scene.CreateEntity("CombatStroke_" + std::to_string(i));
    child.GetTransform().SetParent(&GetTransform(), false);
    auto& stroke = child.Add<PooledCombatStroke>();
    stroke.Initialize(ringMaterial);
    strokes_.emplace_back(&stroke);
  }
  // A negative authored size means no rings, not a failed build.
  const int ringCount = std::max(ringPoolSize, 0);
  rings_.clear();
  rings_.reserve(static_cast<std::size_t>(ringCount));
  for (int i = 0; i < ringCount; ++i) {
    engine::Entity& child = scene.CreateEntity("PooledRing_" + std::to_string(i + 1));
    child.GetTransform().SetParent(&GetTransform(), false);
    child.Add<engine::LineRenderer>();
    auto& ring = child.Add<PooledRingEffect>();
    ring.Initialize(ringMaterial);
    rings_.emplace_back(&ring);
  }
  nextStroke_ = 0;
  nextRingIndex_ = 0;
}

int CombatVFXController::ActiveStrokes() const {
  int count = 0;
  for (const auto& s : strokes_) count += (s && s->IsPlaying()) ? 1 : 0;
  return count;
}

int CombatVFXController::ActiveRings() const {
  int count = 0;
  for (const auto& r : rings_) count += (r && r->IsPlaying()) ? 1 : 0;
  return count;
}

PooledCombatStroke* CombatVFXController::StrokeAt(int index) const {
  if (index < 0 || index >= StrokeCapacity()) return nullptr;
  return strokes_[static_cast<std::size_t>(index)].Get();
}

PooledRingEffect* CombatVFXController::RingAt(int index) const {
  if (index < 0 || index >= RingCapacity()) return nullptr;
  return rings_[static_cast<std::size_t>(index)].Get();
}

void CombatVFXController::PlayStroke(CombatStroke shape, const Vec3& origin, const Vec3& destination,
                                     const Color& color, float size, float duration) {
  const int count = StrokeCapacity();
  if (count == 0) return;
  if (!engine::IsFinite(origin) || !engine::IsFinite(destination) || !std::isfinite(size)) return;
  for (int k = 0; k < count; ++k) {
    const int index = (nextStroke_ + k) % count;
    PooledCombatStroke* stroke = strokes_[static_cast<std::size_t>(index)].Get();
    if (stroke && !stroke->IsPlaying()) {
      stroke->Play(shape, origin, destination, color, size, duration);
      nextStroke_ = (index + 1) % count;
      return;
    }
  }
  ++strokeReuses_;
  if (PooledCombatStroke* stroke = strokes_[static_cast<std::size_t>(nextStroke_)].Get()) {
    stroke->Play(shape, origin, destination, color, size, duration);
  }
  nextStroke_ = (nextStroke_ + 1) % count;
}

void CombatVFXController::PlayRing(const Vec3& position, const Vec3& normal, float startRadius, float endRadius,
                                   float duration, float width, const Color& color) {
  const int count = RingCapacity();
  if (count == 0) return;
  if (!engine::IsFinite(position) || !engine::IsFinite(normal) || !std::isfinite(startRadius) ||
      !std::isfinite(endRadius)) {
    return;
  }
  for (int k = 0; k < count; ++k) {
    const int index = (nextRingIndex_ + k) % count;
    PooledRingEffect* ring = rings_[static_cast<std::size_t>(index)].Get();
    if (ring && !ring->IsPlaying()) {
      ring->Play(position, normal, startRadius, endRadius, duration, width, color);
      nextRingIndex_ = (index + 1) % count;
      return;
    }
  }
  if (PooledRingEffect* ring = rings_[static_cast<std::size_t>(nextRingIndex_)].Get()) {
    ring->Play(position, normal, startRadius, endRadius, duration, width, color);
  }
  nextRingIndex_ = (nextRingIndex_ + 1) % count;
}

void CombatVFXController::Shake(float intensity, float duration) {
  if (CameraShakeController* shake = CameraShakeController::Instance()) shake->Shake(intensity, duration);
}

void CombatVFXController::PlayCast(const Vec3& position, const Vec3& direction, SpellId spell) {
  const Color color = PresentationProfile::SpellColor(spell);
  PlayStroke(CombatStroke::Burst, position, position, color, 0.7f, 0.18f);
  PlayRing(position, direction, 0.08f, 0.4f, 0.16f, 0.065f, color);
}

void CombatVFXController::PlayProjectileHit(const Vec3& position, const Vec3& incomingDirection,
                                            engine::Entity* target, bool allowShake, SpellId spell) {
  const Color color = PresentationProfile::SpellColor(spell);
  PlayStroke(CombatStroke::Burst, position, position, color, 1.25f, 0.22f);
  PlayRing(position, incomingDirection, 0.12f, hitEffectSize, hitEffectDuration, 0.09f, color);
  if (target) {
    if (auto* feedback = target->Find<ParticipantVisualFeedback>()) feedback->Flash(White, hitEffectDuration);
  }
  if (allowShake) Shake(ordinaryHitShakeIntensity, ordinaryHitShakeDuration);
}

void CombatVFXController::PlayRepulse(const Vec3& position, float radius) {
  const Vec3 floor = position - 0.85f * Up;
  PlayStroke(CombatStroke::Push, floor + 0.1f * Up, floor, PresentationProfile::SpellColor(SpellId::Repulse), radius,
             0.3f);
  PlayRing(floor + 0.08f * Up, Up, 0.25f, std::max(radius, 0.25f), repulseEffectDuration, 0.12f, RepulseFloorColor);
}

void CombatVFXController::PlayBlink(const Vec3& origin, const Vec3& destination) {
  const Color color = PresentationProfile::SpellColor(SpellId::Blink);
  PlayStroke(CombatStroke::Echo, origin, origin, color, 0.85f, 0.22f);
  const Vec3 rune = destination - 0.8f * Up;
  PlayStroke(CombatStroke::Rune, rune, rune, color, 1.0f, 0.24f);
  PlayRing(origin - 0.72f * Up, Up, 0.55f, 0.08f, blinkEffectDuration, 0.1f, BlinkFloorColor);
  PlayRing(destination - 0.72f * Up, Up, 0.08f, 0.75f, blinkEffectDuration, 0.1f, BlinkFloorColor);
}

void CombatVFXController::PlayBlinkArrival(const Vec3& destination) {
  const Vec3 rune = destination - 0.8f * Up;
  PlayStroke(CombatStroke::Rune, rune, rune, PresentationProfile::SpellColor(SpellId::Blink), 1.0f, 0.24f);
  PlayRing(destination - 0.72f * Up, Up, 0.08f, 0.75f, blinkEffectDuration, 0.1f, BlinkFloorColor);
}

void CombatVFXController::PlayElimination(const Vec3& position, bool allowShake) {
  PlayStroke(CombatStroke::Burst, position, position, EliminationBurstColor, 2.0f, 0.45f);
  PlayRing(position, Up, 0.2f, 2.4f, eliminationEffectDuration, 0.16f, EliminationRingColor);
  PlayRing(position + 0.5f * Up, Forward, 0.15f, 1.6f, 0.75f * eliminationEffectDuration, 0.12f,
           EliminationRingColor);
  if (allowShake) Shake(eliminationShakeIntensity, eliminationShakeDuration);
}

void CombatVFXController::PlayKnockback(const Vec3& position, const Vec3& direction, float magnitude,
                                        float mediumThreshold, float largeThreshold, float extremeThreshold,
                                        bool allowShake) {
  if (!(magnitude >= mediumThreshold)) return;
  const bool extreme = magnitude >= extremeThreshold;
  const bool large = magnitude >= largeThreshold;
  const float endRadius = extreme ? 1.8f : (large ? 1.35f : 0.85f);
  PlayRing(position, direction, 0.1f, endRadius, 0.2f, 0.08f, extreme ? ExtremeKnockbackColor : KnockbackColor);
  if (large && allowShake) {
    Shake(strongKnockbackShakeIntensity * (extreme ? 1.25f : 1.0f), strongKnockbackShakeDuration);
  }
}

Color CombatVFXController::CueColor(CompetitiveSpellCue cue) {
  switch (cue) {
    case CompetitiveSpellCue::ElectricShockCast:
    case CompetitiveSpellCue::ElectricShockHit: return PresentationProfile::SpellColor(SpellId::ElectricShock);
    case CompetitiveSpellCue::TimeRewindStarted:
    case CompetitiveSpellCue::TimeRewindCompleted: return PresentationProfile::SpellColor(SpellId::TimeRewind);
    case CompetitiveSpellCue::GravityWellPlaced: return PresentationProfile::SpellColor(SpellId::GravityWell);
    case CompetitiveSpellCue::RicochetBounce: return PresentationProfile::SpellColor(SpellId::RicochetOrb);
    case CompetitiveSpellCue::RiftSwapCompleted: return PresentationProfile::SpellColor(SpellId::RiftSwap);
    case CompetitiveSpellCue::SplitterSplit: return PresentationProfile::SpellColor(SpellId::Splitter);
    case CompetitiveSpellCue::MeteorTelegraph:
    case CompetitiveSpellCue::MeteorImpact: return PresentationProfile::SpellColor(SpellId::Meteor);
    default: return PresentationProfile::SpellColor(SpellId::OrvelleShield);
  }
}

void CombatVFXController::PlayCompetitive(CompetitiveSpellCue cue, const Vec3& origin, const Vec3& destination) {
  const Color color = CueColor(cue);
  // The cue's last stroke, unless the cue says otherwise.
  CombatStroke shape = CombatStroke::Burst;
  Vec3 from = destination, to = destination;
  float size = 1.0f, duration = 0.16f;
  bool stroke = true;
  switch (cue) {
    case CompetitiveSpellCue::ShieldActivated:
      PlayRing(destination - 0.55f * Up, Up, 0.2f, 0.95f, 0.25f, 0.09f, color);
      stroke = false;
      break;
    case CompetitiveSpellCue::ShieldBlocked:
      PlayRing(destination, Forward, 0.1f, 0.65f, 0.18f, 0.1f, White);
      size = 1.3f, duration = 0.22f;
      break;
    case CompetitiveSpellCue::ElectricShockCast:
      shape = CombatStroke::Bolt, from = origin;
      break;
    case CompetitiveSpellCue::ElectricShockHit:
      duration = 0.18f;
      break;
    case CompetitiveSpellCue::TimeRewindStarted:
      PlayStroke(CombatStroke::Echo, origin, origin, color, 1.0f, 0.45f);
      shape = CombatStroke::Temporal, to = origin, duration = 0.35f;
      PlayStroke(shape, from, to, WithAlpha(color, color.a * 0.5f), size, duration);
      stroke = false;
      break;
    case CompetitiveSpellCue::TimeRewindCompleted:
      PlayStroke(CombatStroke::Echo, destination, destination, color, 1.0f, 0.4f);
      PlayRing(destination - 0.7f * Up, Up, 1.1f, 0.18f, 0.4f, 0.08f, color);
      stroke = false;
      break;
    case CompetitiveSpellCue::GravityWellPlaced:
      PlayRing(destination, Up, 0.15f, 1.1f, 0.35f, 0.08f, color);
      shape = CombatStroke::Temporal, from = origin, size = 0.8f, duration = 0.3f;
      break;
    case CompetitiveSpellCue::RicochetBounce:
      from = origin, size = 0.65f;
      break;
    case CompetitiveSpellCue::RiftSwapCompleted:
      PlayStroke(CombatStroke::Echo, origin, origin, color, 1.0f, 0.3f);
      PlayStroke(CombatStroke::Echo, destination, destination, color, 1.0f, 0.3f);
      shape = CombatStroke::Temporal, from = origin, duration = 0.25f;
      break;
    case CompetitiveSpellCue::PerfectReflection:
      PlayRing(origin, Forward, 0.1f, 0.9f, 0.2f, 0.12f, White);
      from = origin, size = 1.5f, duration = 0.22f;
      break;
    case CompetitiveSpellCue::SplitterSplit:
      from = origin, size = 1.15f, duration = 0.2f;
      break;
    case CompetitiveSpellCue::MeteorTelegraph:
      PlayRing(destination, Up, 0.15f, 2.25f, 0.45f, 0.09f, color);
      stroke = false;
      break;
    case CompetitiveSpellCue::MeteorImpact:
      PlayRing(destination, Up, 0.3f, 2.4f, 0.25f, 0.16f, color);
      size = 2.2f, duration = 0.3f;
      break;
    default:
      duration = 0.18f;
      break;
  }
  if (stroke) PlayStroke(shape, from, to, color, size, duration);
}

void CombatVFXController::ClearTransientEffects() {
  for (auto& ring : rings_) {
    if (ring) ring->Stop();
  }
  for (auto& stroke : strokes_) {
    if (stroke) stroke->Stop();
  }
}

}  // namespace game
