#pragma once
// The player's six stored settings (three volumes, three switches), per world. The first use
// (the boot sequence forces it) loads them from the world's Prefs, repairs what is damaged or
// missing and saves the repair at once; after that every getter reads memory. Setters sanitise
// (a volume is finite and in 0..1), write the preference at once and leave the disk save to
// Commit, which the application's Quitting event also calls. Changed is raised, without
// arguments, after each effective change and after ResetToDefaults; loading never raises it.
//
// Stored forms: volumes as floats, switches as integers 0 or 1. A damaged value (not finite, out
// of range, an integer other than 0 or 1, or a value of the wrong kind such as text for a volume
// or a float for a switch) is replaced by the clamped value or the default and written back in
// its right kind; a whole number stored for a volume counts as that number.
#include <string_view>

#include "engine/core/Event.h"

namespace game {

class GameSettings {
 public:
  static constexpr std::string_view MasterVolumeKey = "OrvelleSkorrun.MasterVolume";
  static constexpr std::string_view SfxVolumeKey = "OrvelleSkorrun.SfxVolume";
  static constexpr std::string_view MusicVolumeKey = "OrvelleSkorrun.MusicVolume";
  static constexpr std::string_view MusicEnabledKey = "OrvelleSkorrun.MusicEnabled";
  static constexpr std::string_view HapticsEnabledKey = "OrvelleSkorrun.HapticsEnabled";
  static constexpr std::string_view CameraShakeEnabledKey = "OrvelleSkorrun.CameraShakeEnabled";

  static constexpr float DefaultMasterVolume = 1.0f;
  static constexpr float DefaultSfxVolume = 0.8f;
  static constexpr float DefaultMusicVolume = 0.55f;
  static constexpr bool DefaultMusicEnabled = true;
  static constexpr bool DefaultHapticsEnabled = true;
  static constexpr bool DefaultCameraShakeEnabled = true;

  static float MasterVolume();
  static float SfxVolume();
  static float MusicVolume();
  static bool MusicEnabled();
  static bool HapticsEnabled();
  static bool CameraShakeEnabled();

  static void SetMasterVolume(float value);
  static void SetSfxVolume(float value);
  static void SetMusicVolume(float value);
  static void SetMusicEnabled(bool value);
  static void SetHapticsEnabled(bool value);
  static void SetCameraShakeEnabled(bool value);

  // MasterVolume × SfxVolume.
  static float EffectiveSfxVolume();
  // 0 while music is off, else MasterVolume × MusicVolume.
  static float EffectiveMusicVolume();

  // Loads once; later calls return at once.
  static void EnsureInitialized();
  // Saves to disk when a change is waiting; a failed save keeps it waiting for the next Commit.
  static void Commit();
  // Every setting back to its default, written and saved at once.
  static void ResetToDefaults();

  static engine::Event<>& Changed();

  static bool IsInitialized();
  static bool HasPendingSave();

 private:
  struct State;
  static State& Current();
  static float LoadFloat(std::string_view key, float fallback, bool& repaired);
  static bool LoadBool(std::string_view key, bool fallback, bool& repaired);
  static float SanitizeFloat(float value, float fallback);
  static void SetFloat(std::string_view key, float value);
  static void SetBool(std::string_view key, bool value);
  static void RegisterCommitOnQuit(State& state);
};

}  // namespace game
