#pragma once
// A sound player on an entity. Play() starts the clip from its beginning (stopping what played);
// a non-looping clip ends by itself after its length. Spatial blend 0 plays plain stereo at the
// set volume; 1 pans and attenuates from the world's AudioListener: full volume within the
// minimum distance, falling linearly to silence at the maximum; spread (degrees, 0..360) narrows
// the pan toward the centre. While the listener's pause-all flag is set every source is held,
// music included. Non-finite volumes and positions are ignored; a volume set while playing
// reaches the device at once. Priority 0..256 (lower is more important) is kept for the game's pool.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  static constexpr int DefaultPriority = 128;

  const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
  void SetClip(std::shared_ptr<const AudioClip> clip);
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float SpatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend);
  int Priority() const { return priority_; }
  void SetPriority(int priority);
  float MinDistance() const { return minDistance_; }
  float MaxDistance() const { return maxDistance_; }
  // Keeps 0 <= min <= max; non-finite or negative values are ignored.
  void SetDistances(float minDistance, float maxDistance);
  float Spread() const { return spread_; }
  void SetSpread(float degrees);
  // 0 or 1: play on one of the two channels kept for the music crossfade; -1: a pooled channel.
  void SetMusicChannel(int slot);

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool IsPlaying() const;
  bool IsPaused() const { return paused_; }
  // Seconds into the clip.
  double Time() const;
  // Left and right gains last sent to the device.
  float LeftGain() const { return left_; }
  float RightGain() const { return right_; }

  void OnWake() override;
  void OnAfterFrame() override;
  void OnDestroyed() override;

 private:
  int Channel();
  void ApplyMix();
  void ApplyPause();
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1.0f;
  bool loop_ = false;
  float spatialBlend_ = 0.0f;
  int priority_ = DefaultPriority;
  float minDistance_ = 1.0f;
  float maxDistance_ = 500.0f;
  float spread_ = 0.0f;
  int musicSlot_ = -1;
  bool started_ = false;
  bool paused_ = false;
  bool heldByListener_ = false;
  int channel_ = -1;
  int generation_ = -1;
  float left_ = 0.0f, right_ = 0.0f;
};

}  // namespace engine
