/*
 * Pins how a failed online operation becomes an error value, a short message for the player and a
 * line for the log. Failures are wrapped as exception pointers; Map sorts them by kind, code and
 * words, and SanitizeForLog turns the same pointers into text. GetUserMessage starts from the
 * error value alone, so two errors may share a message. No world or clock is needed, as the mapper
 * answers each call at once.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/online/OnlineFailures.h"
#include "game/online/OnlineServiceErrorMapper.h"

namespace {

using namespace game;
using services::SessionFailure;
using services::SessionFailureCode;
namespace Mapper = OnlineServiceErrorMapper;

// The failure keeps its concrete type F inside the pointer. Passing it through a base type would
// slice it, and the mapper could no longer tell the kinds apart.
template <class F>
std::exception_ptr Make(F failure) {
  return std::make_exception_ptr(std::move(failure));
}

TEST(OnlineServiceErrorMapper, MessagesForEveryValue) {
  EXPECT_STREQ(Mapper::GetUserMessage(OnlineServiceError::None), "SOMETHING WENT WRONG");
  // Values cast from outside the enum must still give printable text, the same as None, and never
  // a null pointer.
  EXPECT_STREQ(Mapper::GetUserMessage(static_cast<OnlineServiceError>(16)), "SOMETHING WENT WRONG");
  EXPECT_STREQ(Mapper::GetUserMessage(static_cast<OnlineServiceError>(-1)), "SOMETHING WENT WRONG");
  EXPECT_STREQ(Mapper::GetUserMessage(OnlineServiceError::Kicked), "REMOVED FROM ROOM");
  EXPECT_STREQ(Mapper::GetUserMessage(OnlineServiceError::RoomFull), "ROOM IS FULL");
  // Compared with each other and not with a literal, so the wording may change as long as both
  // stay alike.
  EXPECT_STREQ(Mapper::GetUserMessage(OnlineServiceError::RelayConnectionFailed),
               Mapper::GetUserMessage(OnlineServiceError::NetworkStartFailed));
}

TEST(OnlineServiceErrorMapper, MapsFailuresByKindCodeAndWords) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    OnlineServiceError expected;
  };
  // The rows also fix precedence. "Lobby is full" gives RoomNotFound when the code is
  // SessionNotFound, but RoomFull when the code is Unknown, so words decide where the code does
  // not.
  const Case cases[] = {
      {"none", nullptr, OnlineServiceError::ServiceUnavailable},
      {"time limit", Make(TimeoutFailure()), OnlineServiceError::ConnectionTimedOut},
      {"code wins", Make(SessionFailure(SessionFailureCode::SessionNotFound, "Lobby is full")), OnlineServiceError::RoomNotFound},
      {"incompatible", Make(SessionFailure(SessionFailureCode::InvalidOperation, "Incompatible Quick Play session.")),
       OnlineServiceError::VersionMismatch},
      {"roster", Make(SessionFailure(SessionFailureCode::InvalidOperation, "Unable to fill the Quick Play roster.")),
       OnlineServiceError::JoinFailed},
      {"unlisted code, full text", Make(SessionFailure(SessionFailureCode::Unknown, "Lobby is full")), OnlineServiceError::RoomFull},
      {"server full", Make(SessionFailure(SessionFailureCode::InvalidOperation, "Session is full.")), OnlineServiceError::RoomFull},
      {"server closed", Make(SessionFailure(SessionFailureCode::InvalidOperation, "Session closed.")), OnlineServiceError::RoomClosed},
      {"rate limit", Make(SessionFailure(SessionFailureCode::RateLimitExceeded, "Rate limit exceeded.")),
       OnlineServiceError::ServiceUnavailable},
      {"relay code", Make(SessionFailure(SessionFailureCode::NetworkManagerStartFailed, "x")), OnlineServiceError::RelayConnectionFailed},
      {"sign-in", Make(services::ServicesSignInFailure("nope")), OnlineServiceError::AuthenticationFailed},
      {"refused", Make(services::ServicesRequestFailure("Connection refused or unreachable (127.0.0.1:1)")),
       OnlineServiceError::NoConnection},
      {"request timed out", Make(services::ServicesRequestFailure("POST /v1/sessions timed out")),
       OnlineServiceError::ConnectionTimedOut},
      {"other kind with Timeout", Make(std::runtime_error("Timeout while waiting")), OnlineServiceError::NoConnection},
      {"other kind unknown", Make(std::runtime_error("strange")), OnlineServiceError::ServiceUnavailable},
  };
  for (const auto& c : cases) EXPECT_EQ(Mapper::Map(c.failure), c.expected) << c.name;
  EXPECT_EQ(Mapper::MapFromText(""), OnlineServiceError::ServiceUnavailable);
  // Matching ignores case. Relay words alone give NetworkStartFailed, whereas the relay code in
  // the table gives RelayConnectionFailed.
  EXPECT_EQ(Mapper::MapFromText("the RELAY went away"), OnlineServiceError::NetworkStartFailed);
}

TEST(OnlineServiceErrorMapper, LogTextDropsCredentialLinesAndNeverBreaks) {
  // The middle line goes as a whole, the others are joined by one blank, and the blanks after
  // "third" are trimmed.
  auto f = Make(services::ServicesRequestFailure("first line\nAuthorization: Bearer abc123\nthird  "));
  EXPECT_EQ(Mapper::SanitizeForLog(f), "ServicesRequestFailure: first line third");
  // CR LF makes an empty piece between the two, which still adds its blank.
  auto crlf = Make(services::ServicesRequestFailure("a\r\nb"));
  EXPECT_EQ(Mapper::SanitizeForLog(crlf), "ServicesRequestFailure: a  b");
  auto s = Make(SessionFailure(SessionFailureCode::SessionNotFound, "Session not found."));
  EXPECT_EQ(Mapper::SanitizeForLog(s), "SessionFailure [SessionNotFound]: Session not found.");
  EXPECT_EQ(Mapper::SanitizeForLog(nullptr), "");
  // Checks just that the value is gone, which leaves the rest of the wording free.
  const std::string secret = Mapper::SanitizeForLog(Make(services::ServicesRequestFailure("token=deadbeef")));
  EXPECT_EQ(secret.find("deadbeef"), std::string::npos);
}

}  // namespace
