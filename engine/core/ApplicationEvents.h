#pragma once
// What game code asks of, and hears from, the running application, per world:
//   RequestQuit()  the platform ends its loop after the current frame (tests read QuitRequested());
//   Quitting       raised once, when the loop has ended and the application is about to close
//                  (after OnAppQuit, before the preferences are saved).
#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace engine {

class ApplicationEvents {
 public:
  static ApplicationEvents& Current() { return World::Current().Slot<ApplicationEvents>(); }

  Event<> Quitting;

  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  bool HasQuit() const { return quitRaised_; }

  // Raises Quitting the first time only; a handler that throws is logged (the handlers after it
  // miss the call) and the application goes on closing.
  void RaiseQuitting();

 private:
  bool quitRequested_ = false;
  bool quitRaised_ = false;
};

}  // namespace engine
