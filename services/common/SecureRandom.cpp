/*
 * Reads random bytes from the kernel with getrandom and hands them out raw or as hex text.
 */
#include "services/common/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "services/common/Sha256.h"

namespace services {

void SecureRandomBytes(void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    // A call may fill only part of the request, so the loop moves p on by n until nothing is left.
    const ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("random source failed");
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::string SecureRandomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  SecureRandomBytes(buffer.data(), buffer.size());
  return ToHex(buffer.data(), buffer.size());
}

}  // namespace services
