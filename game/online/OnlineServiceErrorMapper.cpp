/*
 * Sorts failures of differing types into the small error set the menus show, and builds log text
 * with lines holding credential words left out. Map goes by exception type first, then by session
 * code through MapSessionError, and reads the wording through MapFromText where those say too
 * little. The text checks are plain substring searches on lower-cased text, so their order decides
 * when a text matches several. No state is kept between calls.
 */
#include "game/online/OnlineServiceErrorMapper.h"

#include <algorithm>
#include <initializer_list>
#include <typeinfo>
#include <vector>

#include "game/online/OnlineFailures.h"

namespace game::OnlineServiceErrorMapper {
namespace {

using services::SessionFailureCode;

// Changes only A to Z, by adding 32 ('R', 82, becomes 'r', 114), so the result does not depend on
// the locale and other bytes pass through. ContainsAny needs text lowered this way and words
// written in lower case.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return out;
}

bool ContainsAny(const std::string& lower, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (lower.find(w) != std::string::npos) return true;
  }
  return false;
}

bool LooksLikeConnectivityText(const std::string& lower) {
  return ContainsAny(lower, {"no internet", "network is unreachable", "name resolution", "temporary failure",
                             "connection refused", "timed out", "timeout", "httprequestexception", "socketexception",
                             "cannot resolve", "offline"});
}

std::string Trim(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t\r\n\v\f");
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(" \t\r\n\v\f");
  return std::string(s.substr(begin, end - begin + 1));
}

}  // namespace

// None has no case of its own and gets the default text. The results are string literals, so the
// pointer stays valid.
const char* GetUserMessage(OnlineServiceError error) {
  switch (error) {
    case OnlineServiceError::NoConnection: return "NO INTERNET CONNECTION";
    case OnlineServiceError::AuthenticationFailed: return "ONLINE SERVICES UNAVAILABLE";
    case OnlineServiceError::RoomNotFound: return "ROOM NOT FOUND";
    case OnlineServiceError::RoomFull: return "ROOM IS FULL";
    case OnlineServiceError::RoomClosed: return "ROOM CLOSED";
    case OnlineServiceError::JoinFailed: return "COULD NOT JOIN ROOM";
    case OnlineServiceError::HostDisconnected: return "HOST DISCONNECTED";
    case OnlineServiceError::ConnectionTimedOut: return "CONNECTION TIMED OUT";
    case OnlineServiceError::RelayConnectionFailed: return "COULD NOT CONNECT";
    case OnlineServiceError::NetworkStartFailed: return "COULD NOT CONNECT";
    case OnlineServiceError::Kicked: return "REMOVED FROM ROOM";
    case OnlineServiceError::SessionEnded: return "SESSION ENDED";
    case OnlineServiceError::ServiceUnavailable: return "ONLINE SERVICES UNAVAILABLE";
    case OnlineServiceError::UnknownNetworkError: return "NETWORK ERROR";
    case OnlineServiceError::VersionMismatch: return "THIS ROOM USES A DIFFERENT GAME VERSION";
    default: return "SOMETHING WENT WRONG";
  }
}

OnlineServiceError MapSessionError(SessionFailureCode code) {
  switch (code) {
    case SessionFailureCode::NotAuthorized: return OnlineServiceError::AuthenticationFailed;
    case SessionFailureCode::SessionNotFound:
    case SessionFailureCode::AllocationNotFound:
    case SessionFailureCode::InvalidSessionId: return OnlineServiceError::RoomNotFound;
    case SessionFailureCode::SessionDeleted: return OnlineServiceError::RoomClosed;
    case SessionFailureCode::Forbidden:
    case SessionFailureCode::RateLimitExceeded:
    case SessionFailureCode::MissingAssembly: return OnlineServiceError::ServiceUnavailable;
    case SessionFailureCode::InvalidNetworkConfiguration:
    case SessionFailureCode::NetworkManagerNotInitialized:
    case SessionFailureCode::NetworkManagerStartFailed:
    case SessionFailureCode::NetworkSetupFailed:
    case SessionFailureCode::TransportComponentMissing:
    case SessionFailureCode::TransportInvalid: return OnlineServiceError::RelayConnectionFailed;
    // Codes not listed, such as InvalidOperation, become JoinFailed, which Map treats, like
    // ServiceUnavailable, as too vague and tries to refine from the text.
    default: return OnlineServiceError::JoinFailed;
  }
}

// The first matching group wins. "Relay connection timed out" gives ConnectionTimedOut, not
// NetworkStartFailed, because the timeout test stands above "relay"; moving a group changes such
// results. Empty text and text that matches nothing both give ServiceUnavailable.
OnlineServiceError MapFromText(std::string_view text) {
  if (text.empty()) return OnlineServiceError::ServiceUnavailable;
  const std::string lower = Lower(text);
  if (ContainsAny(lower, {"incompatible", "version mismatch", "protocol mismatch", "same prefabs"})) return OnlineServiceError::VersionMismatch;
  if (ContainsAny(lower, {"lobbyfull", "lobby is full", "session is full", "room is full", "maximum number of players", "max players"})) {
    return OnlineServiceError::RoomFull;
  }
  if (ContainsAny(lower, {"session deleted", "room closed", "session closed"})) return OnlineServiceError::RoomClosed;
  if (ContainsAny(lower, {"timed out", "timeout"})) return OnlineServiceError::ConnectionTimedOut;
  if (ContainsAny(lower, {"sessionnotfound", "lobby not found", "session not found", "invalid session", "invalid code"})) {
    return OnlineServiceError::RoomNotFound;
  }
  if (ContainsAny(lower, {"not authorized", "unauthenticated", "authentication"})) return OnlineServiceError::AuthenticationFailed;
  if (ContainsAny(lower, {"networkmanager", "network start", "relay", "transport"})) return OnlineServiceError::NetworkStartFailed;
  if (LooksLikeConnectivityText(lower)) return OnlineServiceError::NoConnection;
  return OnlineServiceError::ServiceUnavailable;
}

std::string FullDescription(std::exception_ptr failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const services::ServicesFailureBase& f) {
    return f.FullDescription();
  } catch (const std::exception& e) {
    return std::string("Failure: ") + e.what();
  } catch (...) {
    return "Failure: unknown";
  }
}

OnlineServiceError Map(std::exception_ptr failure) {
  if (!failure) return OnlineServiceError::ServiceUnavailable;
  const std::string description = FullDescription(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const TimeoutFailure&) {
    return OnlineServiceError::ConnectionTimedOut;
  } catch (const services::SessionFailure& f) {
    const OnlineServiceError byCode = MapSessionError(f.Code());
    // A precise code beats the wording. A vague one gives way to it: JoinFailed with "lobby is
    // full" in the description becomes RoomFull, while a text that is no clearer leaves the answer
    // from the code.
    if (byCode != OnlineServiceError::ServiceUnavailable && byCode != OnlineServiceError::JoinFailed) return byCode;
    const OnlineServiceError byText = MapFromText(description);
    return byText == OnlineServiceError::ServiceUnavailable ? byCode : byText;
  } catch (const services::ServicesSignInFailure&) {
    return OnlineServiceError::AuthenticationFailed;
  } catch (const services::ServicesRequestFailure&) {
    return MapFromText(description);
  } catch (...) {
    // For kinds not named above, connectivity wording is tested first, so "connection timed out"
    // gives NoConnection here, while a ServicesRequestFailure with the same words gives
    // ConnectionTimedOut.
    if (LooksLikeConnectivityText(Lower(description))) return OnlineServiceError::NoConnection;
    return MapFromText(description);
  }
}

std::string SanitizeForLog(std::exception_ptr failure) {
  if (!failure) return {};
  std::string text;
  try {
    std::rethrow_exception(failure);
  } catch (const services::SessionFailure& f) {
    text = std::string(f.KindName()) + " [" + services::SessionFailureCodeName(f.Code()) + "]: " + f.what();
  } catch (const services::ServicesFailureBase& f) {
    text = std::string(f.KindName()) + ": " + f.what();
  } catch (const std::exception& e) {
    text = std::string("Failure: ") + e.what();
  } catch (...) {
    text = "Failure: unknown";
  }
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Running up to i == size() closes the last piece, which has no line break after it: "a\nb"
  // gives "a" at i = 1 and "b" at i = 3. The size test comes first, so text[i] is not read past
  // the end.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string out;
  bool first = true;
  for (const auto& piece : pieces) {
    // The whole line goes, not just the word, since the secret may stand anywhere on it. Kept
    // lines are trimmed and joined with a space, so a failure of several lines becomes one log
    // line.
    if (ContainsAny(Lower(piece), {"token", "authorization", "bearer", "secret", "password"})) continue;
    if (!first) out += ' ';
    out += Trim(piece);
    first = false;
  }
  return out;
}

}  // namespace game::OnlineServiceErrorMapper
