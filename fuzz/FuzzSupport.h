#pragma once
// Shared by the fuzz targets. Each target defines LLVMFuzzerTestOneInput: libFuzzer drives it in
// the fuzz build, and ReplayMain.cpp runs the committed seed corpus through it in every build.
// Beyond not crashing, a target checks that whatever a decoder accepts keeps the rules a good
// value keeps; Check() stops the run loudly when one does not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A world over the shipped resources whose log is not echoed (refusals are expected by the
// thousand), made current on the calling thread.
engine::World& QuietWorld();

[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});
inline void Check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) Fail(what, detail);
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
