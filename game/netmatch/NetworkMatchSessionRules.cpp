/*
 * Answers roster questions from plain counts and the round state, keeping no state of its own.
 * Where several sources report a count, the largest wins, so one that lags behind cannot hide
 * players another already sees. CanStartMatch holds the limit of 2 to 4 players, and both the
 * four-count roster rule and the host's start check rely on it.
 */
#include "game/netmatch/NetworkMatchSessionRules.h"

#include <algorithm>

namespace game::NetworkMatchSessionRules {

// The unsigned cast does both bounds in one test: -1 becomes 4294967295 and is refused, while 0 to
// 3 leave room for one more.
bool CanAcceptConnection(std::int32_t connectedCount) { return static_cast<std::uint32_t>(connectedCount) < 4u; }

bool CanStartMatch(std::int32_t connectedCount) { return connectedCount >= 2 && connectedCount <= 4; }

std::int32_t MaxNonNegative(std::int32_t first, std::int32_t second) { return std::max({0, first, second}); }

std::int32_t ResolveConnectedCount(std::int32_t hubCount, std::int32_t networkClientCount, std::int32_t sessionPlayerCount) {
  return std::max({0, hubCount, networkClientCount, sessionPlayerCount});
}

std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount) {
  return MaxNonNegative(hubCount, registeredCount);
}

std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount) {
  return std::max({0, hubCount, registeredCount, networkClientCount});
}

std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount,
                                     std::int32_t sessionPlayerCount) {
  const std::int32_t largest = ResolveStartRosterCount(hubCount, registeredCount, networkClientCount);
  // The session's count decides only when it allows a start and the largest does not: session 3
  // against a largest of 5 gives 3, but session 2 against 4 stays 4.
  if (CanStartMatch(sessionPlayerCount) && !CanStartMatch(largest)) return sessionPlayerCount;
  return largest;
}

bool ShouldResetServerBindingsOnListen(std::int32_t connectedClientCount, std::int32_t spawnedCount, std::int32_t registeredCount) {
  // One remaining client, spawned object or registration is enough to keep the bindings.
  return connectedClientCount <= 0 && spawnedCount <= 0 && registeredCount <= 0;
}

bool ShouldApproveAlreadyBoundClient(std::uint64_t, std::uint64_t) { return true; }

bool ShouldReturnToWaiting(std::int32_t connectedCount) { return connectedCount < 2; }

bool IsJoinInProgressSpectator(RoundState state) {
  return state == RoundState::Playing || state == RoundState::RoundOver || state == RoundState::Resetting;
}

std::string DisplayLabel(ParticipantId participantId) {
  // Ids count from 0 and labels from 1, so value 0 shows as "P1".
  return participantId.IsValid() ? "P" + std::to_string(participantId.Value + 1) : "P?";
}

}  // namespace game::NetworkMatchSessionRules

namespace game::NetworkMatchStartRules {

bool CanIssueAuthoritativeStart(bool isServer, RoundState state, std::int32_t rosterCount, bool startAlreadyInFlight) {
  // The state can still read Waiting after a start was issued, so the in-flight flag is what stops
  // a second one.
  if (!isServer || state != RoundState::Waiting || startAlreadyInFlight) return false;
  return NetworkMatchSessionRules::CanStartMatch(rosterCount);
}

}  // namespace game::NetworkMatchStartRules
