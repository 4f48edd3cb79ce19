#pragma once
// Bytes from the operating system's random source, for tokens, codes and cookies.
#include <cstddef>
#include <string>

namespace services {

// Fills `out` with `size` random bytes; throws std::runtime_error if the source fails.
void SecureRandomBytes(void* out, std::size_t size);
std::string SecureRandomHex(std::size_t bytes);

}  // namespace services
