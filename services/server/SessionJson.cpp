/*
 * Builds the JSON that answers carry by copying fields out of session records into nlohmann
 * values. HeartbeatOf combines the other two converters, EventsOf for the event list and ForMember
 * for the session. ForMember depends on who asks, because the relay token it adds is derived for
 * that one player.
 */
#include "services/server/SessionJson.h"

#include "services/server/RelayToken.h"

namespace services::SessionJson {

using nlohmann::json;

json ForMember(const Session& s, const std::string& playerId, std::string_view relaySecret) {
  json properties = json::array();
  for (const auto& p : s.options.properties) {
    properties.push_back({{"key", p.key}, {"value", p.value}, {"visibility", p.isPublic ? "public" : "member"}, {"index", p.index}});
  }
  json players = json::array();
  // Stays empty when `playerId` matches no member; the answer then still has a "token" key,
  // holding an empty string.
  std::string relayToken;
  for (const auto& m : s.members) {
    players.push_back(m.playerId);
    if (m.playerId == playerId) {
      // Other members' tokens are not derived here, so one player's answer cannot carry another's.
      relayToken = DeriveRelayToken(relaySecret, s.allocationId, m.playerId, m.relayNonce);
    }
  }
  return {{"id", s.id},
          {"code", s.joinCode},
          {"hostId", s.hostId},
          {"name", s.options.name},
          {"maxPlayers", s.options.maxPlayers},
          {"playerCount", s.members.size()},
          {"isPrivate", s.options.isPrivate},
          {"isLocked", s.options.isLocked},
          {"properties", std::move(properties)},
          {"players", std::move(players)},
          {"lastEvent", s.lastEventSequence},
          {"relay",
           {{"instance", s.relayInstance}, {"address", s.relayAddress}, {"allocationId", s.allocationId}, {"token", relayToken}}}};
}

json EventsOf(const std::vector<SessionEvent>& events) {
  json out = json::array();
  for (const auto& e : events) {
    out.push_back({{"sequence", e.sequence}, {"kind", SessionEventKindName(e.kind)}, {"playerId", e.playerId}});
  }
  return out;
}

json HeartbeatOf(const HeartbeatAnswer& a, const std::string& playerId, std::string_view relaySecret) {
  json out = {{"state", MembershipStateName(a.state)}, {"events", EventsOf(a.events)}, {"truncated", a.eventsTruncated}};
  // The "session" key is left out, not set to null, when the heartbeat has no session, so readers
  // must test for its presence.
  if (a.session) out["session"] = ForMember(*a.session, playerId, relaySecret);
  return out;
}

json RefusalOf(const Refusal& r) { return {{"code", RefusalCodeName(r.code)}, {"message", r.message}}; }

}  // namespace services::SessionJson
