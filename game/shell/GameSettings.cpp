/*
 * Keeps one cached copy of the settings per world and mirrors it to that world's Prefs. Value
 * getters and setters first pass through EnsureInitialized, which loads and repairs the stored
 * values once. Setters then update the cache, write the preference, mark a save as pending and
 * raise Changed, in that order; Commit turns the pending mark into a disk save.
 */
#include "game/shell/GameSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ApplicationEvents.h"
#include "engine/core/Math.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"

namespace game {

// The member defaults are placeholders until EnsureInitialized or ResetToDefaults sets
// initialized. A quitToken of 0 means that nothing is subscribed to Quitting yet.
struct GameSettings::State {
  bool initialized = false;
  bool pendingSave = false;
  float masterVolume = DefaultMasterVolume;
  float sfxVolume = DefaultSfxVolume;
  float musicVolume = DefaultMusicVolume;
  bool musicEnabled = DefaultMusicEnabled;
  bool hapticsEnabled = DefaultHapticsEnabled;
  bool cameraShakeEnabled = DefaultCameraShakeEnabled;
  engine::Event<> changed;
  engine::EventToken quitToken = 0;
};

GameSettings::State& GameSettings::Current() { return engine::PerWorld<State>::Get(); }

namespace {

engine::Prefs& Store() { return engine::World::Current().GetPrefs(); }

}  // namespace

// ---- Getters ------------------------------------------------------------------------------------

float GameSettings::MasterVolume() {
  EnsureInitialized();
  return Current().masterVolume;
}

float GameSettings::SfxVolume() {
  EnsureInitialized();
  return Current().sfxVolume;
}

float GameSettings::MusicVolume() {
  EnsureInitialized();
  return Current().musicVolume;
}

bool GameSettings::MusicEnabled() {
  EnsureInitialized();
  return Current().musicEnabled;
}

bool GameSettings::HapticsEnabled() {
  EnsureInitialized();
  return Current().hapticsEnabled;
}

bool GameSettings::CameraShakeEnabled() {
  EnsureInitialized();
  return Current().cameraShakeEnabled;
}

float GameSettings::EffectiveSfxVolume() { return MasterVolume() * SfxVolume(); }

// With the defaults this gives 1.0 × 0.55 = 0.55. The stored music volume is untouched while music
// is off, so switching it on again restores the old level.
float GameSettings::EffectiveMusicVolume() { return MusicEnabled() ? MasterVolume() * MusicVolume() : 0.0f; }

// Does not load the settings, so subscribing early has no side effect; the two queries below do
// not load either.
engine::Event<>& GameSettings::Changed() { return Current().changed; }

bool GameSettings::IsInitialized() { return Current().initialized; }

bool GameSettings::HasPendingSave() { return Current().pendingSave; }

// ---- Setters ------------------------------------------------------------------------------------

void GameSettings::SetMasterVolume(float value) { SetFloat(MasterVolumeKey, value); }
void GameSettings::SetSfxVolume(float value) { SetFloat(SfxVolumeKey, value); }
void GameSettings::SetMusicVolume(float value) { SetFloat(MusicVolumeKey, value); }
void GameSettings::SetMusicEnabled(bool value) { SetBool(MusicEnabledKey, value); }
void GameSettings::SetHapticsEnabled(bool value) { SetBool(HapticsEnabledKey, value); }
void GameSettings::SetCameraShakeEnabled(bool value) { SetBool(CameraShakeEnabledKey, value); }

// Shared by the three volume setters; a key that is neither master nor music is treated as the
// sound effects volume. A non-finite value becomes the default, not the previous value: with music
// at 0.3, setting NaN gives 0.55.
void GameSettings::SetFloat(std::string_view key, float value) {
  EnsureInitialized();
  State& state = Current();
  const bool master = key == MasterVolumeKey;
  const bool music = key == MusicVolumeKey;
  const float fallback = master ? DefaultMasterVolume : music ? DefaultMusicVolume : DefaultSfxVolume;
  value = SanitizeFloat(value, fallback);
  float& cached = master ? state.masterVolume : music ? state.musicVolume : state.sfxVolume;
  // Compares after sanitising, so setting 1.7 while the volume is 1.0 changes nothing: no write,
  // no pending save, no event.
  if (engine::Approximately(cached, value)) return;
  cached = value;
  Store().SetFloat(key, value);
  state.pendingSave = true;
  // Raised last, so a handler already reads the new value and may call Commit itself.
  state.changed.Invoke();
}

// Follows the same steps as SetFloat for the switches; a key that is neither haptics nor music
// means camera shake.
void GameSettings::SetBool(std::string_view key, bool value) {
  EnsureInitialized();
  State& state = Current();
  bool& cached = key == HapticsEnabledKey ? state.hapticsEnabled
                 : key == MusicEnabledKey ? state.musicEnabled
                                          : state.cameraShakeEnabled;
  if (cached == value) return;
  cached = value;
  Store().SetInt(key, value ? 1 : 0);
  state.pendingSave = true;
  state.changed.Invoke();
}

// ---- Loading, saving ----------------------------------------------------------------------------

void GameSettings::EnsureInitialized() {
  State& state = Current();
  if (state.initialized) return;
  bool repaired = false;
  state.masterVolume = LoadFloat(MasterVolumeKey, DefaultMasterVolume, repaired);
  state.sfxVolume = LoadFloat(SfxVolumeKey, DefaultSfxVolume, repaired);
  state.musicVolume = LoadFloat(MusicVolumeKey, DefaultMusicVolume, repaired);
  state.musicEnabled = LoadBool(MusicEnabledKey, DefaultMusicEnabled, repaired);
  state.hapticsEnabled = LoadBool(HapticsEnabledKey, DefaultHapticsEnabled, repaired);
  state.cameraShakeEnabled = LoadBool(CameraShakeEnabledKey, DefaultCameraShakeEnabled, repaired);
  // The load helpers only write to Prefs and set the flag, so several repairs share this one save.
  if (repaired) Store().Save();
  state.initialized = true;
  state.pendingSave = false;
  RegisterCommitOnQuit(state);
}

// Does not load the settings: if nothing was changed there is nothing to save, even when the
// application quits before first use.
void GameSettings::Commit() {
  State& state = Current();
  if (!state.pendingSave) return;
  if (Store().Save()) state.pendingSave = false;
}

// Skips loading, since every stored value is overwritten anyway. Marking the state initialized
// keeps a later getter from loading again.
void GameSettings::ResetToDefaults() {
  State& state = Current();
  state.masterVolume = DefaultMasterVolume;
  state.sfxVolume = DefaultSfxVolume;
  state.musicVolume = DefaultMusicVolume;
  state.musicEnabled = DefaultMusicEnabled;
  state.hapticsEnabled = DefaultHapticsEnabled;
  state.cameraShakeEnabled = DefaultCameraShakeEnabled;
  state.initialized = true;
  engine::Prefs& prefs = Store();
  prefs.SetFloat(MasterVolumeKey, DefaultMasterVolume);
  prefs.SetFloat(SfxVolumeKey, DefaultSfxVolume);
  prefs.SetFloat(MusicVolumeKey, DefaultMusicVolume);
  prefs.SetInt(MusicEnabledKey, DefaultMusicEnabled ? 1 : 0);
  prefs.SetInt(HapticsEnabledKey, DefaultHapticsEnabled ? 1 : 0);
  prefs.SetInt(CameraShakeEnabledKey, DefaultCameraShakeEnabled ? 1 : 0);
  prefs.Save();
  state.pendingSave = false;
  // A store initialised here never went through EnsureInitialized: it must still be saved on quit.
  RegisterCommitOnQuit(state);
  // Raised even if every setting already had its default, unlike in the setters.
  state.changed.Invoke();
}

// Drops the earlier subscription first, so a reset after a normal load still leaves a single
// Commit on quit.
void GameSettings::RegisterCommitOnQuit(State& state) {
  engine::Event<>& quitting = engine::ApplicationEvents::Current().Quitting;
  if (state.quitToken != 0) quitting.Unsubscribe(state.quitToken);
  state.quitToken = quitting.Subscribe([] { Commit(); });
}

// write starts out true, so a missing, text or integer entry is always rewritten as a float; only
// a valid stored float clears it. A float of 1.5 is stored back as 1.0, and an integer 1 becomes
// 1.0.
float GameSettings::LoadFloat(std::string_view key, float fallback, bool& repaired) {
  engine::Prefs& prefs = Store();
  float result = fallback;
  bool write = true;
  switch (prefs.KindOf(key)) {
    case engine::PrefKind::Float: {
      const float stored = prefs.GetFloat(key, fallback);
      result = SanitizeFloat(stored, fallback);
      // NaN is unequal to everything, so a stored NaN is also rewritten, with the fallback.
      write = result != stored;
      break;
    }
    case engine::PrefKind::Int:
      // The number is meant; only its kind is rewritten.
      result = SanitizeFloat(static_cast<float>(prefs.GetInt(key)), fallback);
      break;
    case engine::PrefKind::Missing:
    case engine::PrefKind::String: break;
  }
  if (write) {
    prefs.SetFloat(key, result);
    repaired = true;
  }
  return result;
}

// Only an integer 0 or 1 is accepted as it stands. Everything else, such as an integer 2 or a
// float 1.0, is replaced by the fallback, not converted.
bool GameSettings::LoadBool(std::string_view key, bool fallback, bool& repaired) {
  engine::Prefs& prefs = Store();
  if (prefs.KindOf(key) == engine::PrefKind::Int) {
    const int stored = prefs.GetInt(key);
    if (stored == 0 || stored == 1) return stored == 1;
  }
  prefs.SetInt(key, fallback ? 1 : 0);
  repaired = true;
  return fallback;
}

float GameSettings::SanitizeFloat(float value, float fallback) {
  // Must come before the clamp, which would let NaN through. Infinity also gives the fallback here
  // and not the limit 1.
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace game
