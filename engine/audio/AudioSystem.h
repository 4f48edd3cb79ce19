#pragma once
// The world's sound device. Until OpenDevice() succeeds every source plays on the null backend;
// OpenDevice() tries the real device and, when none opens, logs one warning and keeps the null
// backend. Sources made before a switch keep the backend they were made on.
#include <memory>

#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioSystem {
 public:
  static AudioSystem& Current();
  AudioSystem();
  ~AudioSystem();

  AudioBackend& Backend() { return *backend_; }
  bool HasDevice() const { return device_; }
  // Changes whenever the backend is replaced; sources then take a channel on the new one.
  int Generation() const { return generation_; }
  // True when the real device is open (also when it already was).
  bool OpenDevice();
  // Replaces the backend (tests); only before any source exists.
  void UseBackend(std::unique_ptr<AudioBackend> backend);

 private:
  std::unique_ptr<AudioBackend> backend_;
  bool device_ = false;
  bool warned_ = false;
  int generation_ = 0;
};

}  // namespace engine
