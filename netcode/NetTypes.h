#pragma once
// Shared vocabulary of the netcode layer: client ids, delivery, call directions, approval records
// and the fixed limits every peer enforces on what it reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netcode {

// A peer's client id. The host's own client is 0; remote clients get 1, 2, 3 ... in order of
// approval, never reused while one host runs.
using ClientId = std::uint64_t;
constexpr ClientId ServerClientId = 0;

enum class Delivery : std::uint8_t { Reliable = 0, Unreliable = 1 };

// Who may invoke a remote call and where it runs.
enum class CallDirection : std::uint8_t {
  OwnerToServer = 0,  // only the owning client; runs on the host with the sender's id
  ServerToOwner = 1,  // only the host; runs on the owner
  ServerToAll = 2,    // only the host; runs on every peer, the host included
};

enum class ReadPermission : std::uint8_t { Everyone = 0, Owner = 1 };

struct ConnectionApprovalRequest {
  ClientId clientId = 0;
  std::vector<std::uint8_t> payload;
};

// Never pending, never a player object: the answer is given inside the callback.
struct ConnectionApprovalResponse {
  bool approved = false;
  std::string reason;
};

// Why a join ended before the client was connected.
enum class JoinFailureKind : std::uint8_t { None = 0, Refused = 1, Unreachable = 2, TimedOut = 3 };

struct JoinFailure {
  JoinFailureKind kind = JoinFailureKind::None;
  std::string reason;  // the host's refusal text, or what the transport reported
};

// What every peer enforces on what it reads.
struct Limits {
  static constexpr std::size_t ClientToHostDatagram = 1024;
  static constexpr std::size_t HostToClientDatagram = 64 * 1024;
  static constexpr std::size_t MaxConnectionPayload = 256;
  static constexpr std::size_t MaxPendingPeers = 4;
  static constexpr double PendingPeerSeconds = 5.0;
  static constexpr double SilentPeerSeconds = 5.0;
  static constexpr double ConnectTimeoutSeconds = 10.0;
  static constexpr double ShutdownSeconds = 0.5;
  static constexpr std::size_t MaxListCount = 256;
  static constexpr std::size_t MaxTextBytes = 1024;
  static constexpr std::size_t MaxBytesArray = 256;
  static constexpr std::size_t MaxReasonBytes = 256;
  // Messages a client may send per second on average, and the burst it may save up.
  static constexpr double ClientMessagesPerSecond = 240.0;
  static constexpr double ClientMessageBurst = 480.0;
  // How long a client may keep exceeding the rate before it is disconnected.
  static constexpr double RateExcessSeconds = 1.0;
  static constexpr std::size_t MaxHeldUnreliablePackets = 64;
};

// Reasons the layer itself gives.
namespace Reasons {
inline constexpr const char* VersionMismatch = "Protocol version mismatch.";
inline constexpr const char* ConfigMismatch = "Network configuration mismatch.";
inline constexpr const char* PayloadTooLarge = "Connection payload too large.";
inline constexpr const char* TooManyMessages = "Too many messages.";
inline constexpr const char* BadHandshake = "Bad handshake.";
inline constexpr const char* HostShutdown = "Host shut down.";
inline constexpr const char* ClientLeft = "Client left.";
inline constexpr const char* Kicked = "Disconnected by the host.";
inline constexpr const char* Silent = "Connection timed out.";
inline constexpr const char* ConnectTimeout = "Could not reach the host.";
}  // namespace Reasons

}  // namespace netcode
