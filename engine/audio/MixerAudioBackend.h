#pragma once
// The sound device through SDL2_mixer: one mixer channel per source, the first two reserved for
// the music crossfade. Open() opens the device (and SDL's audio subsystem); null when none
// opens, with the reason in `error`. Closing the backend halts every channel and the device.
//
// Levels: each channel's left and right gains are applied in float by a per-channel effect that
// ramps to new values across one mixing block (no stepped fades, no lost pan when a pooled
// channel is reused). Headroom: channels are mixed at half their level and the finished mix is brought back up by a
// peak limiter (instant attack, short release) whose ceiling sits below full scale, so a busy
// moment (a full pool over the music) gets quieter for a moment instead of clipping.
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

class MixerAudioBackend : public AudioBackend {
 public:
  static std::unique_ptr<MixerAudioBackend> Open(std::string& error);
  ~MixerAudioBackend() override;
  MixerAudioBackend(const MixerAudioBackend&) = delete;
  MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

  const char* Name() const override { return "SDL2_mixer"; }
  int AcquireChannel() override;
  void ReleaseChannel(int channel) override;
  void Prepare(const AudioClip& clip) override;
  void Start(int channel, const AudioClip& clip, bool loop, double now) override;
  void Stop(int channel) override;
  void SetPaused(int channel, bool paused, double now) override;
  void SetGains(int channel, float left, float right) override;
  bool IsPlaying(int channel, double now) const override;
  double PlayTime(int channel, double now) const override;

 private:
  struct Channel {
    bool used = false;
    bool paused = false;
    bool loop = false;
    double length = 0.0, offset = 0.0, since = 0.0;
  };
  // Set by the main thread, read by SDL's audio thread.
  struct ChannelGains {
    std::atomic<float> left{0.0f}, right{0.0f};
    std::atomic<bool> fresh{true};  // a new sound: start at the gains, without a ramp
    float currentLeft = 0.0f, currentRight = 0.0f;  // audio thread only
    int speakers = 2;
  };
  // Run on SDL's audio thread.
  static void LimitMix(void* self, unsigned char* stream, int length);
  static void ApplyGains(int channel, void* stream, int length, void* state);
  void Grow(std::size_t count);
  MixerAudioBackend() = default;
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  bool Valid(int channel) const { return channel >= 0 && channel < static_cast<int>(channels_.size()); }
  std::vector<Channel> channels_;
  // One per mixer channel, never moved (the effect holds its address) and kept until closing.
  std::vector<std::unique_ptr<ChannelGains>> gains_;
  int speakers_ = 0;  // 0: the gain effect is off
  std::map<const AudioClip*, Mix_Chunk*> chunks_;
  bool subsystemStarted_ = false;
  bool open_ = false;  // the device opened: close it on the way out
  float limiterGain_ = 1.0f;
};

}  // namespace engine
