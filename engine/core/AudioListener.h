#pragma once
// The ear of the world's sound: a component on the camera, and the world's pause-all flag.
// While the flag is set no sound of the world plays or advances, music included (code that
// times its own fades on the unscaled clock keeps doing so; the held sources simply wait);
// game code pauses it with a paused match and every scene change lets it play again. Spatial sources are panned and attenuated from the enabled
// listener; without one they play as plain stereo.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class AudioListener : public Component {
 public:
  // Per-world state: the pause-all flag and the listener in use.
  class State {
   public:
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    AudioListener* Active() const { return active_.Get(); }

   private:
    friend class AudioListener;
    bool paused_ = false;
    Ref<AudioListener> active_;
  };

  static State& Current() { return World::Current().Slot<State>(); }

  void OnEnabled() override { Current().active_ = this; }
  void OnDisabled() override {
    if (Current().active_.Get() == this) Current().active_ = nullptr;
  }
};

}  // namespace engine
