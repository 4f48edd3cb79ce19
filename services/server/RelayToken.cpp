/*
 * Joins the token's inputs with newlines behind a fixed label and keys the HMAC with the secret,
 * so changing any input changes the token.
 */
#include "services/server/RelayToken.h"

#include "services/common/Sha256.h"

namespace services {

std::string DeriveRelayToken(std::string_view relaySecret, std::string_view allocationId, std::string_view playerId,
                             std::string_view nonce) {
  std::string message = "relay-token\n";
  message.append(allocationId).append("\n").append(playerId).append("\n").append(nonce);
  return ToHex(HmacSha256(relaySecret, message));
}

}  // namespace services
