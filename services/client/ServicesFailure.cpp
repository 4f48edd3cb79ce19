/*
 * Builds the log text of a failure and maps session failure codes to and from their names. Both
 * directions read the same table, so a new enum value needs a row there, or it prints as Unknown
 * and its server name is read as Unknown.
 */
#include "services/client/ServicesFailure.h"

namespace services {

// A SessionFailure "refused" wrapping a ServicesRequestFailure "timed out" gives "SessionFailure:
// refused ---> ServicesRequestFailure: timed out".
std::string ServicesFailureBase::FullDescription() const {
  std::string out = std::string(KindName()) + ": " + what();
  for (const ServicesFailureBase* inner = inner_.get(); inner; inner = inner->Inner()) {
    // Takes the inner what() and not its FullDescription(), which would repeat the rest of the
    // chain this loop already walks.
    out += " ---> " + std::string(inner->KindName()) + ": " + inner->what();
  }
  return out;
}

namespace {
struct CodeName {
  SessionFailureCode code;
  const char* name;
};
constexpr CodeName Names[] = {
    {SessionFailureCode::Unknown, "Unknown"},
    {SessionFailureCode::NotAuthorized, "NotAuthorized"},
    {SessionFailureCode::SessionNotFound, "SessionNotFound"},
    {SessionFailureCode::SessionDeleted, "SessionDeleted"},
    {SessionFailureCode::AllocationNotFound, "AllocationNotFound"},
    {SessionFailureCode::Forbidden, "Forbidden"},
    {SessionFailureCode::RateLimitExceeded, "RateLimitExceeded"},
    {SessionFailureCode::InvalidNetworkConfiguration, "InvalidNetworkConfiguration"},
    {SessionFailureCode::InvalidOperation, "InvalidOperation"},
    {SessionFailureCode::MissingAssembly, "MissingAssembly"},
    {SessionFailureCode::NetworkManagerNotInitialized, "NetworkManagerNotInitialized"},
    {SessionFailureCode::NetworkManagerStartFailed, "NetworkManagerStartFailed"},
    {SessionFailureCode::NetworkSetupFailed, "NetworkSetupFailed"},
    {SessionFailureCode::TransportComponentMissing, "TransportComponentMissing"},
    {SessionFailureCode::TransportInvalid, "TransportInvalid"},
    {SessionFailureCode::InvalidSessionId, "InvalidSessionId"},
};
}  // namespace

const char* SessionFailureCodeName(SessionFailureCode code) {
  for (const auto& n : Names) {
    if (n.code == code) return n.name;
  }
  return "Unknown";
}

// The match is exact and case-sensitive: "forbidden" gives Unknown, and so does an empty name.
SessionFailureCode SessionFailureCodeFromServer(const std::string& name) {
  for (const auto& n : Names) {
    if (name == n.name) return n.code;
  }
  return SessionFailureCode::Unknown;
}

}  // namespace services
