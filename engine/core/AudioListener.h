#pragma once
// The listener of the world's sound, per world. While it is paused no sound of the world plays
// or advances; the audio backend honours it. Game code pauses it with a paused match and every
// scene change lets it play again.
#include "engine/core/World.h"

namespace engine {

class AudioListener {
 public:
  static AudioListener& Current() { return World::Current().Slot<AudioListener>(); }

  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }

 private:
  bool paused_ = false;
};

}  // namespace engine
