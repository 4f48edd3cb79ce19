#pragma once
// What sources ask of the sound device. A source owns one channel for its life; music sources
// use the two reserved channels (MusicChannelA/B) so two looping chunks can crossfade. Times
// are the world's unscaled clock. Calls never allocate once a clip has been prepared.
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioBackend {
 public:
  static constexpr int MusicChannelA = 0;
  static constexpr int MusicChannelB = 1;

  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // A free pooled channel (never a music one).
  virtual int AcquireChannel() = 0;
  virtual void ReleaseChannel(int channel) = 0;
  // Decodes the clip once, ahead of its first play.
  virtual void Prepare(const AudioClip& clip) { (void)clip; }
  virtual void Start(int channel, const AudioClip& clip, bool loop, double now) = 0;
  virtual void Stop(int channel) = 0;
  virtual void SetPaused(int channel, bool paused, double now) = 0;
  // Gains 0..1 of the left and right speakers.
  virtual void SetGains(int channel, float left, float right) = 0;
  virtual bool IsPlaying(int channel, double now) const = 0;
  // Seconds into the clip.
  virtual double PlayTime(int channel, double now) const = 0;
};

}  // namespace engine
