#pragma once
// The game's side of the online services, one per engine::World (its slot): the services core
// (initialise against the URL given by the launch options, else ORVELLE_SERVICES_URL, else the
// local default; checks /v1/health), anonymous sign-in with token renewal, and the session
// service. Concurrent initialise or sign-in calls share the one in flight. Every call ends with
// a value or a typed failure (ServicesFailure.h) within the call cap. Destroying the client
// cancels its requests without waiting for them: each call under way fails at the next frame
// (canceled, or "the services client is gone") and none of them touches the client again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "services/client/ServicesHttp.h"
#include "services/client/SessionHandle.h"
#include "services/common/SessionRecords.h"

namespace services {

struct SessionRequestOptions {
  SessionOptions session;
  // Start the world's netcode host (create) or client (join) over the session's relay.
  bool useRelay = false;
};

// How the game starts its netcode peer over the relay for a bound session (set by the game).
using RelayPeerStarter = std::function<engine::Task<void>(SessionHandle& session, bool asHost)>;

// An engine::Object only so the session handles it makes can hold it weakly (engine::Ref).
class ServicesClient : public engine::Object {
 public:
  static constexpr const char* DefaultUrl = "http://127.0.0.1:8787";
  static ServicesClient& Current();

  ServicesClient() = default;
  ~ServicesClient();
  ServicesClient(const ServicesClient&) = delete;
  ServicesClient& operator=(const ServicesClient&) = delete;

  // Core.
  void SetConfiguredUrl(std::string url) { configuredUrl_ = std::move(url); }
  bool IsInitialized() const { return initialized_; }
  engine::Task<void> InitializeAsync();
  std::string ResolvedUrl() const;

  // Sign-in.
  bool IsSignedIn() const { return !token_.empty(); }
  const std::string& PlayerId() const { return playerId_; }
  engine::Task<void> SignInAnonymouslyAsync();

  // Sessions.
  engine::Task<std::shared_ptr<SessionHandle>> CreateSessionAsync(SessionRequestOptions options);
  engine::Task<std::shared_ptr<SessionHandle>> JoinSessionByCodeAsync(std::string code, bool useRelay = true);
  engine::Task<std::shared_ptr<SessionHandle>> QuickJoinAsync(std::vector<QuickJoinFilter> filters, bool useRelay = true);
  void SetRelayPeerStarter(RelayPeerStarter starter) { relayStarter_ = std::move(starter); }

  void SetCallCap(double seconds);

  // For the handles: a signed-in request (renewing the token first when it is near expiry).
  engine::Task<HttpReply> AuthorizedSend(std::string method, std::string path, std::string body);

 private:
  engine::Task<void> InitializeInternal();
  engine::Task<void> SignInInternal();
  engine::Task<void> RenewIfNeeded();
  engine::Task<std::shared_ptr<SessionHandle>> Bind(engine::Task<HttpReply> request, bool useRelay, bool asHost);

  std::string configuredUrl_;
  bool initialized_ = false;
  std::unique_ptr<ServicesHttp> http_;
  std::unique_ptr<ServicesHttp> probing_;  // the health check's, until it passes
  double callCap_ = 30.0;
  std::string playerId_;
  std::string token_;
  double renewAt_ = 0.0;
  engine::Task<void> initializing_;
  engine::Task<void> signingIn_;
  engine::Task<void> renewing_;
  RelayPeerStarter relayStarter_;
};

}  // namespace services
