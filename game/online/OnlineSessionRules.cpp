/*
 * Answers who counts as host, which start and leave controls apply, and how many players to count,
 * from plain values with no state kept. The host and button tests are decided here; the minimum
 * roster and the choice between counts are left to the match rules, so menu and match share one
 * answer.
 */
#include "game/online/OnlineSessionRules.h"

#include "game/netmatch/NetworkMatchSessionRules.h"

namespace game::OnlineSessionRules {

namespace Match = NetworkMatchSessionRules;

bool IsLocalGameHost(bool networkServer, bool networkHost, bool sessionHost) { return networkServer || networkHost || sessionHost; }

bool ShouldShowStartMatch(bool isLocalGameHost, bool waiting, bool hostLost) { return isLocalGameHost && waiting && !hostLost; }

// Stricter than the test for showing the button: a session host whose network server is not
// running can see it while waiting, but cannot press it.
bool CanEnableStartMatch(bool networkServer, bool sessionLive, std::int32_t rosterCount) {
  return networkServer && sessionLive && Match::CanStartMatch(rosterCount);
}

bool ShouldConfirmHostLeave(bool sessionHost, bool networkServer) { return sessionHost || networkServer; }

bool CanStartMatch(std::int32_t connectedParticipants) { return Match::CanStartMatch(connectedParticipants); }

std::int32_t ResolveConnectedCount(std::int32_t hubCount, std::int32_t networkClientCount, std::int32_t sessionPlayerCount) {
  return Match::ResolveConnectedCount(hubCount, networkClientCount, sessionPlayerCount);
}

std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount) {
  // Sources the caller does not have are passed as 0.
  return Match::ResolveStartRosterCount(hubCount, registeredCount, 0, 0);
}

std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount) {
  return Match::ResolveStartRosterCount(hubCount, registeredCount, networkClientCount, 0);
}

std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount,
                                     std::int32_t sessionPlayerCount) {
  return Match::ResolveStartRosterCount(hubCount, registeredCount, networkClientCount, sessionPlayerCount);
}

}  // namespace game::OnlineSessionRules
