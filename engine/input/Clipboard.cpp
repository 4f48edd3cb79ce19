/*
 * Reads and writes the clipboard text through the installed backend, or through memory_ when
 * either function is missing.
 */
#include "engine/input/Clipboard.h"

#include <utility>

#include "engine/core/World.h"

namespace engine {

Clipboard& Clipboard::Current() { return World::Current().Slot<Clipboard>(); }

std::string Clipboard::GetText() const { return HasBackend() ? read_() : memory_; }

void Clipboard::SetText(const std::string& text) {
  if (HasBackend()) {
    write_(text);
  } else {
    // Text kept here is not passed on to a backend installed later.
    memory_ = text;
  }
}

void Clipboard::SetBackend(std::function<std::string()> read, std::function<void(const std::string&)> write) {
  read_ = std::move(read);
  write_ = std::move(write);
}

}  // namespace engine
