#pragma once
// The typed failures every services call ends in when it does not end with a value. Each has a
// full description: its kind's name, its message and the descriptions of what it wraps. No
// failure ever holds a token (requests are described by method and path only).
#include <memory>
#include <stdexcept>
#include <string>

namespace services {

class ServicesFailureBase : public std::runtime_error {
 public:
  explicit ServicesFailureBase(const std::string& message, std::shared_ptr<const ServicesFailureBase> inner = nullptr)
      : std::runtime_error(message), inner_(std::move(inner)) {}
  virtual const char* KindName() const = 0;
  // "Kind: message" followed by " ---> " and each wrapped failure's description.
  std::string FullDescription() const;
  const ServicesFailureBase* Inner() const { return inner_.get(); }

 private:
  std::shared_ptr<const ServicesFailureBase> inner_;
};

// A request to the services that failed: unreachable, refused, timed out, an unexpected answer.
class ServicesRequestFailure : public ServicesFailureBase {
 public:
  using ServicesFailureBase::ServicesFailureBase;
  const char* KindName() const override { return "ServicesRequestFailure"; }
};

// Sign-in refused or impossible.
class ServicesSignInFailure : public ServicesFailureBase {
 public:
  using ServicesFailureBase::ServicesFailureBase;
  const char* KindName() const override { return "ServicesSignInFailure"; }
};

enum class SessionFailureCode {
  Unknown,
  NotAuthorized,
  SessionNotFound,
  SessionDeleted,
  AllocationNotFound,
  Forbidden,
  RateLimitExceeded,
  InvalidNetworkConfiguration,
  InvalidOperation,
  MissingAssembly,
  NetworkManagerNotInitialized,
  NetworkManagerStartFailed,
  NetworkSetupFailed,
  TransportComponentMissing,
  TransportInvalid,
  InvalidSessionId,
};
const char* SessionFailureCodeName(SessionFailureCode code);
// The code of a server refusal's "code" field (Unknown for anything else).
SessionFailureCode SessionFailureCodeFromServer(const std::string& name);

// A session operation the session service refused or could not carry out.
class SessionFailure : public ServicesFailureBase {
 public:
  SessionFailure(SessionFailureCode code, const std::string& message,
                 std::shared_ptr<const ServicesFailureBase> inner = nullptr)
      : ServicesFailureBase(message, std::move(inner)), code_(code) {}
  const char* KindName() const override { return "SessionFailure"; }
  SessionFailureCode Code() const { return code_; }

 private:
  SessionFailureCode code_;
};

}  // namespace services
