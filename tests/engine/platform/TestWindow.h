#pragma once
// Opens a real window for a test: SDL's offscreen driver first (set by CMake for these tests),
// then the X display when one exists (Xvfb). Null, with the reason, when no GL context can be
// made at all — the caller skips.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/platform/Platform.h"

namespace testwindow {

inline std::unique_ptr<engine::Platform> Open(engine::Application& app, std::string& why,
                                              engine::PlatformOptions options = {}) {
  options.headless = false;
  auto platform = std::make_unique<engine::Platform>(app, options);
  if (platform->Open()) return platform;
  why = platform->LastError();
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    platform = std::make_unique<engine::Platform>(app, options);
    if (platform->Open()) return platform;
    why += " | x11: " + platform->LastError();
  }
  return nullptr;
}

}  // namespace testwindow
