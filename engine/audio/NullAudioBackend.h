#pragma once
// The backend of headless runs and tests: plays nothing, and tracks each channel's play state
// from its clip's length on the caller's clock, so tests are deterministic.
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class NullAudioBackend : public AudioBackend {
 public:
  struct Channel {
    bool used = false;
    bool active = false;  // started and not stopped
    bool paused = false;
    bool loop = false;
    double length = 0.0;
    double offset = 0.0;     // play time at `since`
    double since = 0.0;
    float left = 0.0f, right = 0.0f;
  };

  NullAudioBackend() : channels_(2) { channels_[0].used = channels_[1].used = true; }
  const char* Name() const override { return "null"; }
  int AcquireChannel() override;
  void ReleaseChannel(int channel) override;
  void Start(int channel, const AudioClip& clip, bool loop, double now) override;
  void Stop(int channel) override;
  void SetPaused(int channel, bool paused, double now) override;
  void SetGains(int channel, float left, float right) override;
  bool IsPlaying(int channel, double now) const override;
  double PlayTime(int channel, double now) const override;
  const Channel* Inspect(int channel) const;

 private:
  Channel* At(int channel);
  const Channel* At(int channel) const;
  std::vector<Channel> channels_;
};

}  // namespace engine
