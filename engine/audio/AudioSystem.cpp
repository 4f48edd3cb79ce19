/*
 * Holds one world's sound backend, starting on the silent null one and swapping in the SDL2_mixer
 * device once it opens. Either way of swapping raises the generation number, so a channel number
 * taken earlier can be recognised as stale.
 */
#include "engine/audio/AudioSystem.h"

#include <string>

#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

AudioSystem& AudioSystem::Current() { return World::Current().Slot<AudioSystem>(); }

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) {}
AudioSystem::~AudioSystem() = default;

bool AudioSystem::OpenDevice() {
  if (device_) return true;
  std::string error;
  if (auto mixer = MixerAudioBackend::Open(error)) {
    backend_ = std::move(mixer);
    device_ = true;
    ++generation_;
    return true;
  }
  // Later failures stay quiet, though each call still tries the device again.
  if (!warned_) Log::Warning("No audio device opened (" + error + "); the game runs silent");
  warned_ = true;
  return false;
}

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) return;
  backend_ = std::move(backend);
  device_ = false;
  ++generation_;
}

}  // namespace engine
