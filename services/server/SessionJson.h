#pragma once
// The JSON form of sessions, events and refusals as the server answers them. A member sees
// every property; its own relay token (derived from `relaySecret`) is the only secret in an
// answer.
#include <nlohmann/json.hpp>

#include <string_view>

#include "services/common/SessionRecords.h"

namespace services::SessionJson {

nlohmann::json ForMember(const Session& session, const std::string& playerId, std::string_view relaySecret);
nlohmann::json EventsOf(const std::vector<SessionEvent>& events);
nlohmann::json HeartbeatOf(const HeartbeatAnswer& answer, const std::string& playerId, std::string_view relaySecret);
nlohmann::json RefusalOf(const Refusal& refusal);

}  // namespace services::SessionJson
