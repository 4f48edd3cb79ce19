#pragma once
// Pure rules of the networked match's roster, shared by the match director, the online
// sessions and the room screen. Counts are signed; negatives count as 0 where a maximum is taken.
#include <cstdint>
#include <string>

#include "game/contracts/GameMode.h"
#include "game/contracts/ParticipantId.h"

namespace game::NetworkMatchSessionRules {

bool CanAcceptConnection(std::int32_t connectedCount);
bool CanStartMatch(std::int32_t connectedCount);
std::int32_t ResolveConnectedCount(std::int32_t hubCount, std::int32_t networkClientCount, std::int32_t sessionPlayerCount);
std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount);
std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount);
std::int32_t ResolveStartRosterCount(std::int32_t hubCount, std::int32_t registeredCount, std::int32_t networkClientCount,
                                     std::int32_t sessionPlayerCount);
bool ShouldResetServerBindingsOnListen(std::int32_t connectedClientCount, std::int32_t spawnedCount, std::int32_t registeredCount);
bool ShouldApproveAlreadyBoundClient(std::uint64_t clientNetworkId, std::uint64_t serverClientId);
std::int32_t MaxNonNegative(std::int32_t first, std::int32_t second);
bool ShouldReturnToWaiting(std::int32_t connectedCount);
bool IsJoinInProgressSpectator(RoundState state);
std::string DisplayLabel(ParticipantId participantId);

}  // namespace game::NetworkMatchSessionRules

namespace game::NetworkMatchStartRules {

bool CanIssueAuthoritativeStart(bool isServer, RoundState state, std::int32_t rosterCount, bool startAlreadyInFlight);

}  // namespace game::NetworkMatchStartRules
