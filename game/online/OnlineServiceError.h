#pragma once
// Every failure the online layer meets becomes one of these, and each has one player message.
#include <cstdint>

namespace game {

enum class OnlineServiceError : std::int32_t {
  None = 0,
  NoConnection = 1,
  AuthenticationFailed = 2,
  RoomNotFound = 3,
  RoomFull = 4,
  RoomClosed = 5,
  JoinFailed = 6,
  HostDisconnected = 7,
  ConnectionTimedOut = 8,
  RelayConnectionFailed = 9,
  NetworkStartFailed = 10,
  Kicked = 11,
  SessionEnded = 12,
  ServiceUnavailable = 13,
  UnknownNetworkError = 14,
  VersionMismatch = 15,
};

}  // namespace game
