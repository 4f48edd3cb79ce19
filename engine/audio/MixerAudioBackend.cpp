/*
 * Plays clips through SDL2_mixer and controls their level in two stages on the audio thread. Open
 * sets up the device, the channels and the limiter; Start decodes a clip on first use, attaches
 * the gain effect to the channel and plays it. SetGains stores targets in atomics, which
 * ApplyGains moves toward at half level, and LimitMix then doubles the finished mix and holds its
 * peaks down. Play time is worked out from the caller's clock, not read from the device.
 */
#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Two of these are the music channels, which leaves 14 for the pool before it first has to grow.
constexpr int StartChannels = 16;
// Channels play at this share of their level; the limiter gives it back.
constexpr float Headroom = 0.5f;
constexpr float LimiterCeiling = 0.94f;  // about -0.5 dBFS
// Per-sample recovery back to full gain after a peak: about 80 ms at 44.1 kHz.
constexpr float LimiterRelease = 1.0f / (0.08f * 44100.0f);
}  // namespace

void MixerAudioBackend::ApplyGains(int channel, void* stream, int length, void* state) {
  (void)channel;
  auto& gains = *static_cast<ChannelGains*>(state);
  auto* samples = static_cast<Sint16*>(stream);
  const int speakers = std::max(1, gains.speakers);
  // The length is in bytes: 4096 of them in stereo are 4096 / 2 / 2 = 1024 frames.
  const int frames = length / static_cast<int>(sizeof(Sint16)) / speakers;
  if (frames <= 0) return;
  const float left = gains.left.load(std::memory_order_relaxed) * Headroom;
  const float right = gains.right.load(std::memory_order_relaxed) * Headroom;
  // The exchange clears the flag as it reads it, so just the first block of a new sound skips the
  // ramp. Without this a reused channel would glide in from the previous sound's level.
  if (gains.fresh.exchange(false, std::memory_order_relaxed)) {
    gains.currentLeft = left;
    gains.currentRight = right;
  }
  // Ramp across the block, so volume changes and pans never step.
  const float stepLeft = (left - gains.currentLeft) / static_cast<float>(frames);
  const float stepRight = (right - gains.currentRight) / static_cast<float>(frames);
  float l = gains.currentLeft, r = gains.currentRight;
  for (int f = 0; f < frames; ++f) {
    l += stepLeft;
    r += stepRight;
    Sint16* frame = samples + f * speakers;
    if (speakers == 2) {
      frame[0] = static_cast<Sint16>(static_cast<float>(frame[0]) * l);
      frame[1] = static_cast<Sint16>(static_cast<float>(frame[1]) * r);
    } else {
      // Without exactly two speakers the left and right gains have no direct match, so each
      // speaker gets the louder one.
      const float g = std::max(l, r);
      for (int k = 0; k < speakers; ++k) frame[k] = static_cast<Sint16>(static_cast<float>(frame[k]) * g);
    }
  }
  // Stores the targets rather than l and r, so rounding from the many small additions does not
  // carry into the next block.
  gains.currentLeft = left;
  gains.currentRight = right;
}

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
  std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend());
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    // Remembered so that a subsystem the program already had running is left alone on closing.
    backend->subsystemStarted_ = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    error = Mix_GetError();
    if (backend->subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Cleared because the destructor runs on this return and would otherwise quit the subsystem a
    // second time.
    backend->subsystemStarted_ = false;
    return nullptr;
  }
  backend->open_ = true;
  int frequency = 0, speakers = 0;
  Uint16 format = 0;
  // Both callbacks read signed 16-bit samples. With another format speakers_ stays 0 and neither
  // of them is installed.
  if (Mix_QuerySpec(&frequency, &format, &speakers) != 0 && format == AUDIO_S16SYS) {
    backend->speakers_ = speakers;
    Mix_SetPostMix(&MixerAudioBackend::LimitMix, backend.get());
  }
  // The mixer's channels must exist before Grow sets their volume, and speakers_ must be known by
  // then because Grow copies it into each gain record.
  Mix_AllocateChannels(StartChannels);
  backend->Grow(StartChannels);
  Mix_ReserveChannels(2);
  backend->channels_[0].used = backend->channels_[1].used = true;
  return backend;
}

void MixerAudioBackend::LimitMix(void* self, unsigned char* stream, int length) {
  auto& backend = *static_cast<MixerAudioBackend*>(self);
  auto* samples = reinterpret_cast<Sint16*>(stream);
  const int count = length / static_cast<int>(sizeof(Sint16));
  float gain = backend.limiterGain_;
  // Scales a sample to a fraction of full scale and undoes the headroom: a mixed 16384 becomes
  // 16384 * 2 / 32768 = 1.0.
  constexpr float makeUp = 1.0f / Headroom / 32768.0f;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(samples[i]) * makeUp;
    const float magnitude = std::abs(x);
    // A peak over the ceiling cuts the gain on that very sample: a magnitude of 1.88 gives 0.94 /
    // 1.88 = 0.5.
    if (magnitude * gain > LimiterCeiling) {
      gain = LimiterCeiling / magnitude;
    } else {
      gain = std::min(1.0f, gain + LimiterRelease);
    }
    samples[i] = static_cast<Sint16>(std::lround(std::clamp(x * gain, -1.0f, 1.0f) * 32767.0f));
  }
  // Carried into the next block, so a recovery under way goes on where it stopped.
  backend.limiterGain_ = gain;
}

MixerAudioBackend::~MixerAudioBackend() {
  if (open_) {
    // The hook holds this object's address, so it is removed first. Channels are halted before the
    // chunks they may be playing are freed.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& [clip, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
  }
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Reuses the lowest free pooled channel, or doubles the channels and returns the first new one:
// with all 16 in use there are then 32, and the result is 16.
int MixerAudioBackend::AcquireChannel() {
  for (int i = 2; i < static_cast<int>(channels_.size()); ++i) {
    if (!channels_[i].used) {
      channels_[i] = Channel{};
      channels_[i].used = true;
      return i;
    }
  }
  const int index = static_cast<int>(channels_.size());
  Mix_AllocateChannels(static_cast<int>(channels_.size() * 2));
  Grow(channels_.size() * 2);
  channels_[index].used = true;
  return index;
}

void MixerAudioBackend::Grow(std::size_t count) {
  channels_.resize(count);
  while (gains_.size() < count) {
    gains_.push_back(std::make_unique<ChannelGains>());
    gains_.back()->speakers = speakers_;
    // The device volume stays at full: the gain effect carries the level (in float, ramped).
    if (speakers_ > 0) Mix_Volume(static_cast<int>(gains_.size()) - 1, MIX_MAX_VOLUME);
  }
}

void MixerAudioBackend::ReleaseChannel(int channel) {
  // The music channels never return to the pool, so releasing one does nothing and its sound plays
  // on.
  if (!Valid(channel) || channel < 2) return;
  Mix_HaltChannel(channel);
  channels_[channel] = Channel{};
}

Mix_Chunk* MixerAudioBackend::ChunkFor(const AudioClip& clip) {
  if (auto it = chunks_.find(&clip); it != chunks_.end()) return it->second;
  SDL_RWops* rw = SDL_RWFromConstMem(clip.Bytes().data(), static_cast<int>(clip.Bytes().size()));
  // The 1 makes the loader close the stream itself, whether or not decoding works.
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) Log::Error("Audio clip \"" + clip.Name() + "\" could not be decoded: " + Mix_GetError());
  // A failed decode is kept as null too, so it is logged once and later starts of that clip return
  // early.
  chunks_.emplace(&clip, chunk);
  return chunk;
}

void MixerAudioBackend::Prepare(const AudioClip& clip) { ChunkFor(clip); }

void MixerAudioBackend::Start(int channel, const AudioClip& clip, bool loop, double now) {
  if (!Valid(channel)) return;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  // Halting clears the channel's effects; the gain effect goes on before the chunk starts, so no
  // block is ever mixed without it.
  Mix_HaltChannel(channel);
  if (speakers_ > 0) {
    gains_[static_cast<std::size_t>(channel)]->fresh.store(true, std::memory_order_relaxed);
    Mix_RegisterEffect(channel, &MixerAudioBackend::ApplyGains, nullptr, gains_[static_cast<std::size_t>(channel)].get());
  }
  // A loop count of -1 repeats without end and 0 plays once.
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
  // A repeated pause must stop here, or the same stretch of play time would be added to the offset
  // twice.
  if (c.paused == paused) return;
  if (paused) {
    Mix_Pause(channel);
    // Banks the time played so far: started at 10 and paused at 12.5, the offset is 2.5. After a
    // resume at 20, the play time at 21 is 2.5 + 1 = 3.5.
    c.offset += now - c.since;
  } else {
    Mix_Resume(channel);
  }
  c.since = now;
  c.paused = paused;
}

void MixerAudioBackend::SetGains(int channel, float left, float right) {
  if (!Valid(channel)) return;
  left = std::clamp(left, 0.0f, 1.0f);
  right = std::clamp(right, 0.0f, 1.0f);
  if (speakers_ > 0) {
    gains_[static_cast<std::size_t>(channel)]->left.store(left, std::memory_order_relaxed);
    gains_[static_cast<std::size_t>(channel)]->right.store(right, std::memory_order_relaxed);
    return;
  }
  // A device format the gain effect does not handle: the channel volume alone.
  Mix_Volume(channel, static_cast<int>(std::lround(std::max(left, right) * Headroom * MIX_MAX_VOLUME)));
}

bool MixerAudioBackend::IsPlaying(int channel, double now) const {
  (void)now;
  // Mix_Playing also counts a paused channel, so a paused sound does not look finished.
  return Valid(channel) && Mix_Playing(channel) != 0;
}

double MixerAudioBackend::PlayTime(int channel, double now) const {
  if (!Valid(channel) || !IsPlaying(channel, now) || channels_[channel].length <= 0.0) return 0.0;
  const auto& c = channels_[channel];
  const double t = c.offset + (c.paused ? 0.0 : now - c.since);
  // A loop wraps, so 7 seconds into a 3 second clip reads as 1. A single play is capped at the
  // length, since the caller's clock can run past it.
  return c.loop ? std::fmod(t, c.length) : std::min(t, c.length);
}

}  // namespace engine
