/*
 * Turns a JSON document into the two volumes and fetches the shared asset through the world's
 * resources. Parsed and directly constructed values both pass through the two-argument
 * constructor, so one range rule covers them.
 */
#include "game/presentation/AudioSettingsData.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonReader.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace game {
namespace {

// The finite test comes first because clamping would let NaN through: 1.4 becomes 1, -0.2 becomes
// 0 and NaN becomes the fallback.
float Kept(float value, float fallback) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : fallback; }

}  // namespace

AudioSettingsData::AudioSettingsData(float masterVolume, float sfxVolume)
    : masterVolume_(Kept(masterVolume, DefaultMasterVolume)), sfxVolume_(Kept(sfxVolume, DefaultSfxVolume)) {}

std::shared_ptr<AudioSettingsData> AudioSettingsData::FromJson(const nlohmann::json& doc, std::string& error) {
  engine::JsonReader reader(doc, std::string(ResourceName));
  float master = DefaultMasterVolume;
  float sfx = DefaultSfxVolume;
  reader.Float("masterVolume", master);
  reader.Float("sfxVolume", sfx);
  reader.Finish();
  // Checked after Finish, so a problem found there also rejects the document.
  if (!reader.Ok()) {
    error = reader.Error();
    return nullptr;
  }
  return std::make_shared<AudioSettingsData>(master, sfx);
}

std::shared_ptr<const AudioSettingsData> AudioSettingsData::Load() {
  return engine::World::Current().GetResources().Load<AudioSettingsData>(ResourceName);
}

}  // namespace game
