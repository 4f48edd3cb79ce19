#include "game/presentation/GameAudioController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/presentation/BackgroundMusicController.h"
#include "game/shell/GameSettings.h"

namespace game {
namespace {

struct PoolInstance {
  engine::Ref<GameAudioController> pool;
};

float Now() { return engine::World::Current().GetTime().UnscaledTime(); }

constexpr engine::Vec3 Origin{0.0f, 0.0f, 0.0f};

// Lower numbers matter more to the engine's mixer: 128, 104, 80 for the three priorities.
int EnginePriority(int priority) {
  const long long value = 128LL - 24LL * static_cast<long long>(priority);
  return static_cast<int>(std::clamp(value, 0LL, 256LL));
}

}  // namespace

GameAudioController* GameAudioController::Instance() {
  return engine::World::Current().Slot<PoolInstance>().pool.Get();
}

void GameAudioController::Configure(std::shared_ptr<const AudioSettingsData> configuredSettings,
                                    Clip configuredForceOrbCast, Clip configuredForceOrbHit, Clip configuredRepulse,
                                    Clip configuredBlink, Clip configuredElimination, Clip configuredUpgradeSelected,
                                    Clip configuredRoundWin, Clip configuredMatchWin) {
  settings = std::move(configuredSettings);
  forceOrbCastClip = std::move(configuredForceOrbCast);
  forceOrbHitClip = std::move(configuredForceOrbHit);
  repulseClip = std::move(configuredRepulse);
  blinkClip = std::move(configuredBlink);
  eliminationClip = std::move(configuredElimination);
  upgradeSelectedClip = std::move(configuredUpgradeSelected);
  roundWinClip = std::move(configuredRoundWin);
  matchWinClip = std::move(configuredMatchWin);
}

void GameAudioController::OnWake() {
  lastCompetitiveCue_.fill(-100.0f);
  LoadCueClips();
  engine::World::Current().Slot<PoolInstance>().pool = this;
  BuildPool();
}

void GameAudioController::OnDestroyed() {
  auto& slot = engine::World::Current().Slot<PoolInstance>();
  if (slot.pool.Get() == this) slot.pool = nullptr;
}

void GameAudioController::LoadCueClips() {
  shieldCue_ = engine::AudioClip::Load("PresentationAudio/Shield");
  blockCue_ = engine::AudioClip::Load("PresentationAudio/Block");
  shockCue_ = engine::AudioClip::Load("PresentationAudio/Shock");
  rewindCue_ = engine::AudioClip::Load("PresentationAudio/Rewind");
  splitterCue_ = engine::AudioClip::Load("PresentationAudio/SplitterSplit");
  meteorWarningCue_ = engine::AudioClip::Load("PresentationAudio/MeteorWarning");
  meteorImpactCue_ = engine::AudioClip::Load("PresentationAudio/MeteorImpact");
}

void GameAudioController::BuildPool() {
  if (!sources_.empty()) return;
  const int size = std::clamp(sourcePoolSize, MinimumPoolSize, MaximumPoolSize);
  engine::Scene& scene = GetScene();
  for (int i = 1; i <= size; ++i) {
    auto& child = scene.CreateEntity("OneShotAudio_" + std::to_string(i), &GetTransform());
    auto& source = child.AddWith<engine::AudioSource>([](engine::AudioSource& s) {
      s.SetLoop(false);
      s.SetDistances(3.0f, 30.0f);
      s.SetSpread(45.0f);
    });
    sources_.emplace_back(&source);
  }
  sourceStartedTimes_.assign(sources_.size(), NeverPlayed);
  sourcePriorities_.assign(sources_.size(), 0);
}

engine::AudioSource* GameAudioController::SourceAt(int index) const {
  if (index < 0 || index >= SourceCount()) return nullptr;
  return sources_[static_cast<std::size_t>(index)].Get();
}

int GameAudioController::SourcePriorityAt(int index) const {
  if (index < 0 || index >= SourceCount()) return 0;
  return sourcePriorities_[static_cast<std::size_t>(index)];
}

int GameAudioController::FindSource(int priority) const {
  const int count = SourceCount();
  for (int i = 0; i < count; ++i) {
    const engine::AudioSource* s = sources_[static_cast<std::size_t>(i)].Get();
    if (s && !s->IsPlaying()) return i;
  }
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (!sources_[at] || sourcePriorities_[at] > priority) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const auto b = static_cast<std::size_t>(best);
    if (sourcePriorities_[at] < sourcePriorities_[b] ||
        (sourcePriorities_[at] == sourcePriorities_[b] && sourceStartedTimes_[at] < sourceStartedTimes_[b])) {
      best = i;
    }
  }
  return best;
}

void GameAudioController::PlayOneShot(const Clip& clip, const engine::Vec3& position, float spatialBlend,
                                      float volumeScale, int priority) {
  if (!clip || sources_.empty()) return;
  if (!engine::IsFinite(position) || !std::isfinite(spatialBlend) || !std::isfinite(volumeScale)) return;
  const int index = FindSource(priority);
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  engine::AudioSource& source = *sources_[at].Get();
  if (source.IsPlaying()) source.Stop();
  source.GetTransform().SetPosition(position);
  source.SetSpatialBlend(std::clamp(spatialBlend, 0.0f, 1.0f));
  source.SetPriority(EnginePriority(priority));
  sourceStartedTimes_[at] = Now();
  sourcePriorities_[at] = priority;
  if (priority >= PriorityHigh) {
    BackgroundMusicController::RequestDuck(0.38f, 0.7f);
  } else if (priority == PriorityMedium) {
    BackgroundMusicController::RequestDuck(0.68f, 0.22f);
  }
  const float volume = std::clamp(GameSettings::MasterVolume() * GameSettings::SfxVolume() * volumeScale, 0.0f, 1.0f);
  source.SetClip(clip);
  source.SetVolume(volume);
  source.Play();
}

bool GameAudioController::PassesInterval(float& lastPlayTime, float minimumInterval) {
  const float now = Now();
  if (!(now - lastPlayTime >= minimumInterval)) return false;
  lastPlayTime = now;
  return true;
}

void GameAudioController::PlayForceOrbCast(const engine::Vec3& position) {
  if (!PassesInterval(lastForceOrbCastTime_, forceOrbCastInterval)) return;
  PlayOneShot(forceOrbCastClip, position, 0.45f, 0.55f, PriorityLow);
}

void GameAudioController::PlayForceOrbHit(const engine::Vec3& position) {
  if (!PassesInterval(lastForceOrbHitTime_, forceOrbHitInterval)) return;
  PlayOneShot(forceOrbHitClip, position, 0.5f, 0.75f, PriorityMedium);
}

void GameAudioController::PlayRepulse(const engine::Vec3& position) {
  PlayOneShot(repulseClip, position, 0.45f, 0.85f, PriorityMedium);
}

void GameAudioController::PlayBlink(const engine::Vec3& position) {
  PlayOneShot(blinkClip, position, 0.4f, 0.7f, PriorityMedium);
}

void GameAudioController::PlayElimination(const engine::Vec3& position, bool isHuman) {
  PlayOneShot(eliminationClip, position, isHuman ? 0.2f : 0.35f, isHuman ? 1.0f : 0.82f, PriorityHigh);
}

void GameAudioController::PlayRoundWin() { PlayOneShot(roundWinClip, Origin, 0.0f, 0.9f, PriorityHigh); }

void GameAudioController::PlayMatchWin() { PlayOneShot(matchWinClip, Origin, 0.0f, 1.0f, PriorityHigh); }

void GameAudioController::PlayUpgradeSelected() {
  PlayOneShot(upgradeSelectedClip, Origin, 0.0f, 0.75f, PriorityHigh);
}

void GameAudioController::PlayUiConfirm() { PlayOneShot(upgradeSelectedClip, Origin, 0.0f, 0.55f, PriorityMedium); }

void GameAudioController::PlayArenaEvent(const Clip& clip) { PlayOneShot(clip, Origin, 0.0f, 0.6f, PriorityHigh); }

const GameAudioController::Clip& GameAudioController::CueClip(CompetitiveSpellCue cue) const {
  switch (cue) {
    case CompetitiveSpellCue::ShieldActivated:
      return shieldCue_;
    case CompetitiveSpellCue::ShieldBlocked:
      return blockCue_;
    case CompetitiveSpellCue::TimeRewindStarted:
      return rewindCue_;
    case CompetitiveSpellCue::SplitterSplit:
      return splitterCue_;
    case CompetitiveSpellCue::MeteorTelegraph:
      return meteorWarningCue_;
    case CompetitiveSpellCue::MeteorImpact:
      return meteorImpactCue_;
    default:
      return shockCue_;
  }
}

void GameAudioController::PlayCompetitive(CompetitiveSpellCue cue, const engine::Vec3& position, bool local) {
  const auto index = static_cast<std::int32_t>(cue);
  if (index < 0 || index >= CompetitiveCueCount) return;
  if (cue == CompetitiveSpellCue::TimeRewindCompleted) return;
  float& last = lastCompetitiveCue_[static_cast<std::size_t>(index)];
  const float now = Now();
  if (now - last < CompetitiveCueInterval) return;
  last = now;
  const int priority = cue == CompetitiveSpellCue::ShieldBlocked || local ? PriorityHigh : PriorityMedium;
  PlayOneShot(CueClip(cue), position, local ? 0.15f : 0.8f, 0.55f, priority);
}

}  // namespace game
