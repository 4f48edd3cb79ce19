#pragma once
// How long each online step may take, in seconds.
namespace game::OnlineSessionTimeouts {

inline constexpr float ServicesInitializeSeconds = 15.0f;
inline constexpr float AuthenticationSeconds = 15.0f;
inline constexpr float CreateSessionSeconds = 20.0f;
inline constexpr float JoinSessionSeconds = 20.0f;
inline constexpr float NetworkConnectSeconds = 15.0f;
inline constexpr float LeaveSessionSeconds = 2.0f;
inline constexpr int ServicesInitRetryCount = 1;

}  // namespace game::OnlineSessionTimeouts
