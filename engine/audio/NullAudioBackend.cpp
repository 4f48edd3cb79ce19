/*
 * Simulates playback with arithmetic on the caller's clock and makes no sound. Start records the
 * clip's length and the time, SetPaused banks the time played, and the two queries work out
 * position and end from those fields when asked. Nothing runs in between, so the times passed in
 * must come from one clock.
 */
#include "engine/audio/NullAudioBackend.h"

#include <cmath>

namespace engine {

NullAudioBackend::Channel* NullAudioBackend::At(int channel) {
  return channel >= 0 && channel < static_cast<int>(channels_.size()) ? &channels_[channel] : nullptr;
}
const NullAudioBackend::Channel* NullAudioBackend::At(int channel) const {
  return channel >= 0 && channel < static_cast<int>(channels_.size()) ? &channels_[channel] : nullptr;
}
const NullAudioBackend::Channel* NullAudioBackend::Inspect(int channel) const { return At(channel); }

int NullAudioBackend::AcquireChannel() {
  // Skips the two music channels, which the constructor marks as used.
  for (int i = 2; i < static_cast<int>(channels_.size()); ++i) {
    if (!channels_[i].used) {
      channels_[i] = Channel{};
      channels_[i].used = true;
      return i;
    }
  }
  channels_.push_back(Channel{});
  channels_.back().used = true;
  return static_cast<int>(channels_.size()) - 1;
}

void NullAudioBackend::ReleaseChannel(int channel) {
  if (channel < 2) return;
  if (auto* c = At(channel)) *c = Channel{};
}

void NullAudioBackend::Start(int channel, const AudioClip& clip, bool loop, double now) {
  auto* c = At(channel);
  if (!c) return;
  c->active = true;
  c->paused = false;
  c->loop = loop;
  c->length = clip.Length();
  c->offset = 0.0;
  c->since = now;
}

void NullAudioBackend::Stop(int channel) {
  if (auto* c = At(channel)) c->active = false;
}

void NullAudioBackend::SetPaused(int channel, bool paused, double now) {
  auto* c = At(channel);
  // A channel that was not started, or was stopped, ignores pausing.
  if (!c || !c->active || c->paused == paused) return;
  if (paused) c->offset += now - c->since;
  c->since = now;
  c->paused = paused;
}

void NullAudioBackend::SetGains(int channel, float left, float right) {
  if (auto* c = At(channel)) {
    c->left = left;
    c->right = right;
  }
}

double NullAudioBackend::PlayTime(int channel, double now) const {
  const auto* c = At(channel);
  if (!c || !c->active || c->length <= 0.0) return 0.0;
  const double t = c->offset + (c->paused ? 0.0 : now - c->since);
  // The length is above zero here, which fmod needs.
  if (c->loop) return std::fmod(t, c->length);
  return t < c->length ? t : c->length;
}

bool NullAudioBackend::IsPlaying(int channel, double now) const {
  const auto* c = At(channel);
  if (!c || !c->active) return false;
  if (c->loop) return true;
  // A single play ends by the clock alone while active stays true: 2 seconds long and started at
  // 5, it stops counting as playing at 7. A pause freezes the sum and so puts off the end.
  return c->offset + (c->paused ? 0.0 : now - c->since) < c->length;
}

}  // namespace engine
