#pragma once
// The audio settings asset ("AudioSettings"): the authored master and effects volumes, each kept
// in 0..1 (a value outside is clamped, a value that is not a finite number is refused with the
// file). The sound pool holds it, but plays at the player's stored volumes (GameSettings).
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace game {

class AudioSettingsData {
 public:
  static constexpr std::string_view ResourceName = "AudioSettings";
  static constexpr float DefaultMasterVolume = 1.0f;
  static constexpr float DefaultSfxVolume = 0.8f;

  AudioSettingsData() = default;
  AudioSettingsData(float masterVolume, float sfxVolume);

  float MasterVolume() const { return masterVolume_; }
  float SfxVolume() const { return sfxVolume_; }
  float EffectiveSfxVolume() const { return masterVolume_ * sfxVolume_; }

  static std::shared_ptr<AudioSettingsData> FromJson(const nlohmann::json& doc, std::string& error);
  // The world's asset, or null (the reason logged once).
  static std::shared_ptr<const AudioSettingsData> Load();

 private:
  float masterVolume_ = DefaultMasterVolume;
  float sfxVolume_ = DefaultSfxVolume;
};

}  // namespace game
