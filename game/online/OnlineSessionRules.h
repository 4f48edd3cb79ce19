/*
 * Declares stateless tests for showing and enabling the start button, confirming a host's
 * departure, and settling on one player count when several sources report their own.
 */
#pragma once
// Pure predicates of the room screen and the online match menu.
#include <cstdint>

namespace game::OnlineSessionRules {

inline constexpr std::int32_t MaxPlayers = 4;
inline constexpr std::int32_t MinPlayersToStart = 2;

bool IsLocalGameHost(bool networkServer, bool networkHost, bool sessionHost);
bool ShouldShowStartMatch(bool isLocalGameHost, bool waiting, bool hostLost);
bool CanEnableStartMatch(bool networkServer, bool sessionLive, std::int32_t rosterCount);
bool ShouldConfirmHostLeave(bool sessionHost, bool networkServer);
bool CanStartMatch(std::int32_t connectedParticipants);
std::int32_t ResolveConnectedCount(std::int32_t hubCount, std::int32_t networkClientCount, std::int32_t sessionPlayerCount);
// The three overloads differ only in how many count sources the caller has; leaving one out is the
// same as passing 0 for it, so (2, 1) equals (2, 1, 0, 0).
std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount);
std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount);
std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount,
                                     std::int32_t sessionPlayerCount);

}  // namespace game::OnlineSessionRules
