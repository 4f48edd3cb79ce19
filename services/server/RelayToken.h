#pragma once
// A member's relay token: HMAC of the server's relay secret over the allocation, the player and
// the member's per-join nonce. Stores keep only the nonce; every instance sharing the secret
// derives the same token, and a member who leaves and comes back gets a new one.
#include <string>
#include <string_view>

namespace services {

// 64 lower-case hex characters.
std::string DeriveRelayToken(std::string_view relaySecret, std::string_view allocationId, std::string_view playerId,
                             std::string_view nonce);

}  // namespace services
