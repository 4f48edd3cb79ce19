#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr int StartChannels = 16;
// Channels play at this share of their level; the limiter gives it back.
constexpr float Headroom = 0.5f;
constexpr float LimiterCeiling = 0.94f;  // about -0.5 dBFS
// Per-sample recovery toward unity after a peak: about 80 ms at 44.1 kHz.
constexpr float LimiterRelease = 1.0f / (0.08f * 44100.0f);
Uint8 ToByte(float gain) { return static_cast<Uint8>(std::lround(std::clamp(gain, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
  std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend());
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    backend->subsystemStarted_ = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    error = Mix_GetError();
    if (backend->subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    backend->subsystemStarted_ = false;
    return nullptr;
  }
  backend->open_ = true;
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&frequency, &format, &channels) != 0 && format == AUDIO_S16SYS) {
    Mix_SetPostMix(&MixerAudioBackend::LimitMix, backend.get());
  }
  Mix_AllocateChannels(StartChannels);
  Mix_ReserveChannels(2);
  backend->channels_.resize(StartChannels);
  backend->channels_[0].used = backend->channels_[1].used = true;
  return backend;
}

void MixerAudioBackend::LimitMix(void* self, unsigned char* stream, int length) {
  auto& backend = *static_cast<MixerAudioBackend*>(self);
  auto* samples = reinterpret_cast<Sint16*>(stream);
  const int count = length / static_cast<int>(sizeof(Sint16));
  float gain = backend.limiterGain_;
  constexpr float makeUp = 1.0f / Headroom / 32768.0f;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(samples[i]) * makeUp;
    const float magnitude = std::abs(x);
    if (magnitude * gain > LimiterCeiling) {
      gain = LimiterCeiling / magnitude;
    } else {
      gain = std::min(1.0f, gain + LimiterRelease);
    }
    samples[i] = static_cast<Sint16>(std::lround(std::clamp(x * gain, -1.0f, 1.0f) * 32767.0f));
  }
  backend.limiterGain_ = gain;
}

MixerAudioBackend::~MixerAudioBackend() {
  if (open_) {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& [clip, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
  }
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerAudioBackend::AcquireChannel() {
  for (int i = 2; i < static_cast<int>(channels_.size()); ++i) {
    if (!channels_[i].used) {
      channels_[i] = Channel{};
      channels_[i].used = true;
      return i;
    }
  }
  const int index = static_cast<int>(channels_.size());
  channels_.resize(channels_.size() * 2);
  Mix_AllocateChannels(static_cast<int>(channels_.size()));
  channels_[index].used = true;
  return index;
}

void MixerAudioBackend::ReleaseChannel(int channel) {
  if (!Valid(channel) || channel < 2) return;
  Mix_HaltChannel(channel);
  channels_[channel] = Channel{};
}

Mix_Chunk* MixerAudioBackend::ChunkFor(const AudioClip& clip) {
  if (auto it = chunks_.find(&clip); it != chunks_.end()) return it->second;
  SDL_RWops* rw = SDL_RWFromConstMem(clip.Bytes().data(), static_cast<int>(clip.Bytes().size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) Log::Error("Audio clip \"" + clip.Name() + "\" could not be decoded: " + Mix_GetError());
  chunks_.emplace(&clip, chunk);
  return chunk;
}

void MixerAudioBackend::Prepare(const AudioClip& clip) { ChunkFor(clip); }

void MixerAudioBackend::Start(int channel, const AudioClip& clip, bool loop, double now) {
  if (!Valid(channel)) return;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  Mix_HaltChannel(channel);
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return;
  auto& c = channels_[channel];
  c.paused = false;
  c.loop = loop;
  c.length = clip.Length();
  c.offset = 0.0;
  c.since = now;
}

void MixerAudioBackend::Stop(int channel) {
  if (Valid(channel)) Mix_HaltChannel(channel);
}

void MixerAudioBackend::SetPaused(int channel, bool paused, double now) {
  if (!Valid(channel)) return;
  auto& c = channels_[channel];
  if (c.paused == paused) return;
  if (paused) {
    Mix_Pause(channel);
    c.offset += now - c.since;
  } else {
    Mix_Resume(channel);
  }
  c.since = now;
  c.paused = paused;
}

void MixerAudioBackend::SetGains(int channel, float left, float right) {
  if (!Valid(channel)) return;
  // Panning carries the speaker balance, the channel volume the loudness.
  const float loud = std::max(left, right);
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(loud, 0.0f, 1.0f) * Headroom * MIX_MAX_VOLUME)));
  if (loud <= 0.0f) return;
  Mix_SetPanning(channel, ToByte(left / loud), ToByte(right / loud));
}

bool MixerAudioBackend::IsPlaying(int channel, double now) const {
  (void)now;
  return Valid(channel) && Mix_Playing(channel) != 0;
}

double MixerAudioBackend::PlayTime(int channel, double now) const {
  if (!Valid(channel) || !IsPlaying(channel, now) || channels_[channel].length <= 0.0) return 0.0;
  const auto& c = channels_[channel];
  const double t = c.offset + (c.paused ? 0.0 : now - c.since);
  return c.loop ? std::fmod(t, c.length) : std::min(t, c.length);
}

}  // namespace engine
