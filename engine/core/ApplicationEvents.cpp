#include "engine/core/ApplicationEvents.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace engine {

void ApplicationEvents::RaiseQuitting() {
  if (quitRaised_) return;
  quitRaised_ = true;
  // The application closes either way; a failing handler must not stop the preferences save.
  try {
    Quitting.Invoke();
  } catch (const std::exception& ex) {
    Log::Error(std::string("A quitting handler failed: ") + ex.what());
  }
}

}  // namespace engine
