/*
 * Plays one clip on one backend channel and keeps its pause state and speaker gains up to date.
 * Play starts the sound, and OnAfterFrame then repeats ApplyPause and ApplyMix until Stop, so
 * changed settings and movement reach the backend without further calls. A channel number counts
 * only for the AudioSystem generation it was taken in, so code about to use one goes through
 * Channel() or compares generations first.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/AudioListener.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {
namespace {

double Now() { return World::Current().GetTime().UnscaledTimeAsDouble(); }
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Prepares the clip ahead of Play and neither starts nor stops anything.
void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  clip_ = std::move(clip);
  if (clip_) AudioSystem::Current().Backend().Prepare(*clip_);
}

void AudioSource::SetVolume(float volume) {
  // Clamping would let NaN through into the gains.
  if (!std::isfinite(volume)) return;
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (started_) ApplyMix();
}

void AudioSource::SetSpatialBlend(float blend) {
  if (std::isfinite(blend)) spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSource::SetPriority(int priority) { priority_ = std::clamp(priority, 0, 256); }

void AudioSource::SetDistances(float minDistance, float maxDistance) {
  if (!std::isfinite(minDistance) || !std::isfinite(maxDistance) || minDistance < 0.0f || maxDistance < 0.0f) return;
  minDistance_ = minDistance;
  // A maximum below the minimum is raised to it: (5, 2) is stored as 5 and 5, full level up to a
  // hard cut at 5.
  maxDistance_ = std::max(minDistance, maxDistance);
}

void AudioSource::SetSpread(float degrees) {
  if (std::isfinite(degrees)) spread_ = std::clamp(degrees, 0.0f, 360.0f);
}

// Slot -1 means a pooled channel, 0 and 1 the music channels. Stop must come before musicSlot_
// changes, since it still needs the old channel. Only a pooled channel of the current generation
// is given back.
void AudioSource::SetMusicChannel(int slot) {
  if (slot < -1 || slot > 1 || slot == musicSlot_) return;
  Stop();
  auto& system = AudioSystem::Current();
  if (channel_ >= 0 && musicSlot_ < 0 && generation_ == system.Generation()) system.Backend().ReleaseChannel(channel_);
  channel_ = -1;
  musicSlot_ = slot;
}

// Returns the held channel, or takes a new one when there is none or the generation has changed.
int AudioSource::Channel() {
  auto& system = AudioSystem::Current();
  if (channel_ < 0 || generation_ != system.Generation()) {
    generation_ = system.Generation();
    channel_ = musicSlot_ >= 0 ? AudioBackend::MusicChannelA + musicSlot_ : system.Backend().AcquireChannel();
  }
  return channel_;
}

void AudioSource::OnWake() { Channel(); }

void AudioSource::OnDestroyed() {
  auto& system = AudioSystem::Current();
  // Compares generations itself, because Channel() could take a new channel just to give it up.
  if (channel_ < 0 || generation_ != system.Generation()) return;
  system.Backend().Stop(channel_);
  if (musicSlot_ < 0) system.Backend().ReleaseChannel(channel_);
  channel_ = -1;
}

void AudioSource::Play() {
  if (!clip_) return;
  const int channel = Channel();
  auto& backend = AudioSystem::Current().Backend();
  ApplyMix();
  backend.Start(channel, *clip_, loop_, Now());
  started_ = true;
  paused_ = false;
  // Cleared because the restarted channel counts as running; ApplyPause then holds it again if the
  // listener is paused.
  heldByListener_ = false;
  ApplyPause();
}

void AudioSource::Stop() {
  if (!started_) return;
  AudioSystem::Current().Backend().Stop(Channel());
  started_ = false;
  paused_ = false;
  heldByListener_ = false;
}

void AudioSource::Pause() {
  paused_ = true;
  ApplyPause();
}

void AudioSource::UnPause() {
  paused_ = false;
  ApplyPause();
}

// Being const, it cannot take a channel, so one from an older generation reads as not playing.
bool AudioSource::IsPlaying() const {
  if (!started_ || channel_ < 0) return false;
  auto& system = AudioSystem::Current();
  if (generation_ != system.Generation()) return false;
  return system.Backend().IsPlaying(channel_, Now());
}

double AudioSource::Time() const {
  if (!IsPlaying()) return 0.0;
  return AudioSystem::Current().Backend().PlayTime(channel_, Now());
}

// Joins the source's own pause with the listener's. Despite its name, heldByListener_ records the
// combined state last sent, so UnPause under a paused listener sends nothing and the sound stays
// held.
void AudioSource::ApplyPause() {
  if (!started_) return;
  const bool hold = paused_ || AudioListener::Current().IsPaused();
  if (hold == heldByListener_) return;
  heldByListener_ = hold;
  AudioSystem::Current().Backend().SetPaused(Channel(), hold, Now());
}

// Without an active listener, or at blend 0, both gains are simply the volume.
void AudioSource::ApplyMix() {
  float left = volume_, right = volume_;
  const AudioListener* listener = AudioListener::Current().Active();
  if (spatialBlend_ > 0.0f && listener) {
    const Vec3 from = listener->GetTransform().Position();
    const Vec3 at = GetTransform().Position();
    if (!Finite(from) || !Finite(at)) return;  // keep the last mix
    const Vec3 offset = at - from;
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    float attenuation = 1.0f;
    // Testing the maximum first keeps equal distances away from the division below. With 1 and 11,
    // a distance of 6 gives 0.5.
    if (distance >= maxDistance_) {
      attenuation = 0.0f;
    } else if (distance > minDistance_) {
      attenuation = 1.0f - (distance - minDistance_) / (maxDistance_ - minDistance_);
    }
    float pan = 0.0f;
    // Too close to the listener there is no usable direction, so the sound stays centred.
    if (distance > 1e-4f) {
      const Vec3 right3 = listener->GetTransform().RightAxis();
      pan = std::clamp((offset.x * right3.x + offset.y * right3.y + offset.z * right3.z) / distance, -1.0f, 1.0f);
      // Spread narrows the pan: 0 degrees keeps it whole, 90 halves it, 180 or more removes it.
      pan *= 1.0f - std::min(spread_, 180.0f) / 180.0f;
    }
    // Equal power, normalised so the centre is at full level.
    const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    // Pan 0 gives 1 on both sides; pan 1 gives 0 on the left and 1.414, capped to 1, on the right.
    const float l3 = std::min(1.0f, std::cos(angle) * 1.41421356f) * attenuation;
    const float r3 = std::min(1.0f, std::sin(angle) * 1.41421356f) * attenuation;
    const float b = spatialBlend_;
    // At blend 0.5 a side the 3D mix silences still gets half the volume.
    left = volume_ * ((1.0f - b) + b * l3);
    right = volume_ * ((1.0f - b) + b * r3);
  }
  if (left == left_ && right == right_ && generation_ == AudioSystem::Current().Generation()) return;
  left_ = left;
  right_ = right;
  AudioSystem::Current().Backend().SetGains(Channel(), left, right);
}

void AudioSource::OnAfterFrame() {
  // started_ stays true after a clip runs out, so this goes on until Stop.
  if (!started_) return;
  ApplyPause();
  ApplyMix();
}

}  // namespace engine
