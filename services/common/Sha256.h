#pragma once
// SHA-256 and HMAC-SHA-256, for keeping bearer tokens only as hashes and for signing relay
// bindings. Small and dependency-free; not constant-time except where noted.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace services {

using Digest256 = std::array<std::uint8_t, 32>;

Digest256 Sha256(std::string_view data);
Digest256 HmacSha256(std::string_view key, std::string_view message);

// Lower-case hex of the bytes.
std::string ToHex(const std::uint8_t* bytes, std::size_t size);
std::string ToHex(const Digest256& digest);

// Equal in time that depends only on the sizes (for comparing secrets and signatures).
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace services
