/*
 * Turns the record enums into text and refusal codes into HTTP statuses, and looks up a session's
 * member by id. The switches have no default, so a compiler can warn when an enumerator is added
 * without its case.
 */
#include "services/common/SessionRecords.h"

namespace services {

const char* RefusalCodeName(RefusalCode code) {
  switch (code) {
    case RefusalCode::None: return "None";
    case RefusalCode::NotAuthorized: return "NotAuthorized";
    case RefusalCode::SessionNotFound: return "SessionNotFound";
    case RefusalCode::SessionDeleted: return "SessionDeleted";
    case RefusalCode::Forbidden: return "Forbidden";
    case RefusalCode::RateLimitExceeded: return "RateLimitExceeded";
    case RefusalCode::InvalidOperation: return "InvalidOperation";
    case RefusalCode::InvalidRequest: return "InvalidRequest";
    case RefusalCode::ServiceUnavailable: return "ServiceUnavailable";
  }
  return "Unknown";
}

// An ended session gives 410 and an unknown one 404, so a client can tell them apart. A value
// outside the enum falls through to 500.
int RefusalStatus(RefusalCode code) {
  switch (code) {
    case RefusalCode::None: return 200;
    case RefusalCode::NotAuthorized: return 401;
    case RefusalCode::SessionNotFound: return 404;
    case RefusalCode::SessionDeleted: return 410;
    case RefusalCode::Forbidden: return 403;
    case RefusalCode::RateLimitExceeded: return 429;
    case RefusalCode::InvalidOperation: return 409;
    case RefusalCode::InvalidRequest: return 400;
    case RefusalCode::ServiceUnavailable: return 503;
  }
  return 500;
}

const char* SessionEventKindName(SessionEventKind kind) {
  switch (kind) {
    case SessionEventKind::PlayerJoined: return "PlayerJoined";
    case SessionEventKind::PlayerLeft: return "PlayerLeft";
    case SessionEventKind::HostChanged: return "HostChanged";
    case SessionEventKind::SessionDeleted: return "SessionDeleted";
    case SessionEventKind::PlayerRemoved: return "PlayerRemoved";
  }
  return "Unknown";
}

const char* MembershipStateName(MembershipState state) {
  switch (state) {
    case MembershipState::Active: return "active";
    case MembershipState::Removed: return "removed";
    case MembershipState::Deleted: return "deleted";
  }
  return "unknown";
}

// Goes through members in order and gives null when the id is not there. The pointer leads into
// the vector, so adding or erasing a member can leave it dangling; use it before such a change.
const SessionMember* Session::FindMember(const std::string& playerId) const {
  for (const auto& m : members) {
    if (m.playerId == playerId) return &m;
  }
  return nullptr;
}

}  // namespace services
