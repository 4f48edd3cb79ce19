/*
 * Signs the player in to the session service over HTTP and turns its replies into session handles.
 * The calls build on each other: InitializeAsync probes the server and installs http_,
 * SignInAnonymouslyAsync uses it to obtain token_, and the session calls go through
 * AuthorizedSend, which first renews a token that is due. Create, join and quick-join differ in
 * the request they build; Bind shares the rest, including the start of the relay peer. The
 * coroutines can outlive the client, so they hold a Ref and check it after a wait before using
 * members again.
 */
#include "services/client/ServicesClient.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "engine/core/World.h"
#include "services/client/ServicesFailure.h"

namespace services {
namespace {

using nlohmann::json;

// Renew this long before the token expires.
constexpr double RenewMargin = 120.0;

// renewAt_ is both set and compared on this clock, so changing the clock on one side only would
// break renewal.
double Now() { return engine::World::Current().GetTime().UnscaledTimeAsDouble(); }

// A call resumed after its client was destroyed ends here, before it touches the client.
ServicesClient& Alive(const engine::Ref<ServicesClient>& self) {
  ServicesClient* client = self.Get();
  if (!client) throw ServicesRequestFailure("The services client is gone.");
  return *client;
}

json ParseOrEmpty(const std::string& body) {
  // With exceptions off, a bad body parses to a discarded value, which is not an object either, so
  // callers get {} and their defaults apply.
  json j = json::parse(body, nullptr, false);
  return j.is_object() ? j : json::object();
}

SessionFailure SessionRefusal(const HttpReply& reply) {
  const json j = ParseOrEmpty(reply.body);
  const std::string message = j.value("message", "The session service refused the request (HTTP " + std::to_string(reply.status) + ").");
  return SessionFailure(SessionFailureCodeFromServer(j.value("code", "")), message);
}

json PropertiesJson(const std::vector<SessionProperty>& properties) {
  json out = json::array();
  for (const auto& p : properties) {
    out.push_back({{"key", p.key}, {"value", p.value}, {"visibility", p.isPublic ? "public" : "member"}, {"index", p.index}});
  }
  return out;
}

}  // namespace

ServicesClient& ServicesClient::Current() { return engine::World::Current().Slot<ServicesClient>(); }

ServicesClient::~ServicesClient() = default;

std::string ServicesClient::ResolvedUrl() const {
  if (!configuredUrl_.empty()) return configuredUrl_;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ORVELLE_SERVICES_URL"); env && *env) return env;
  return DefaultUrl;
}

void ServicesClient::SetCallCap(double seconds) {
  // Kept even before http_ exists, since InitializeInternal hands it to the connection it probes.
  callCap_ = seconds;
  if (http_) http_->SetCallCap(seconds);
}

engine::Task<void> ServicesClient::InitializeAsync() {
  // Overlapping callers share the running attempt; once it is done, the next call starts a new
  // one.
  if (initializing_.IsValid() && !initializing_.IsDone()) return initializing_;
  initializing_ = InitializeInternal();
  return initializing_;
}

engine::Task<void> ServicesClient::InitializeInternal() {
  // Taken before the co_await, after which `this` may dangle; from then on members are reached
  // through client.
  const engine::Ref<ServicesClient> self(this);
  ServicesUrl url;
  std::string error;
  if (!ParseServicesUrl(ResolvedUrl(), url, error)) throw ServicesRequestFailure(error);
#ifdef NDEBUG
  if (url.scheme != "https" && !url.IsLoopback()) {
    throw ServicesRequestFailure("Plain http is allowed only to this machine; use https for " + url.host);
  }
#endif
  // Owned by the client, so a client destroyed mid-check cancels the check too.
  probing_ = std::make_unique<ServicesHttp>(url);
  probing_->SetCallCap(callCap_);
  HttpReply reply = co_await probing_->Send("GET", "/v1/health", "", "");
  ServicesClient& client = Alive(self);
  if (reply.status != 200 || !ParseOrEmpty(reply.body).value("ok", false)) {
    throw ServicesRequestFailure("Services health check answered HTTP " + std::to_string(reply.status));
  }
  // Installed only after a good check, so a failed repeat leaves an earlier connection in use.
  client.http_ = std::move(client.probing_);
  client.initialized_ = true;
}

engine::Task<void> ServicesClient::SignInAnonymouslyAsync() {
  if (signingIn_.IsValid() && !signingIn_.IsDone()) return signingIn_;
  signingIn_ = SignInInternal();
  return signingIn_;
}

engine::Task<void> ServicesClient::SignInInternal() {
  if (!http_) throw ServicesSignInFailure("Services are not initialised");
  const engine::Ref<ServicesClient> self(this);
  HttpReply reply = co_await http_->Send("POST", "/v1/auth/anonymous", "{}", "");
  ServicesClient& client = Alive(self);
  const json j = ParseOrEmpty(reply.body);
  // The contains test has to come before j["token"]: operator[] on a const json object must not be
  // given a missing key.
  if (reply.status != 200 || !j.contains("token") || !j["token"].is_string() || !j.contains("playerId")) {
    throw ServicesSignInFailure(j.value("message", "Sign-in refused (HTTP " + std::to_string(reply.status) + ")"));
  }
  client.playerId_ = j.value("playerId", "");
  client.token_ = j.value("token", "");
  // The default 3600 s puts the renewal 3480 s from now. A lifetime of 60 s would give -60, so the
  // floor of 1 s applies.
  client.renewAt_ = Now() + std::max(1.0, j.value("expiresIn", 3600.0) - RenewMargin);
}

engine::Task<void> ServicesClient::RenewIfNeeded() {
  if (token_.empty() || Now() < renewAt_) co_return;
  if (!renewing_.IsValid() || renewing_.IsDone()) {
    // The Ref is a parameter, not a capture: parameters are copied into the coroutine frame, while
    // captures would die with this temporary lambda while the request is still running.
    renewing_ = [](engine::Ref<ServicesClient> self) -> engine::Task<void> {
      HttpReply reply = co_await self->http_->Send("POST", "/v1/auth/renew", "{}", self->token_);
      ServicesClient& client = Alive(self);
      const json j = ParseOrEmpty(reply.body);
      if (reply.status != 200 || !j.contains("token")) throw ServicesSignInFailure("Sign-in renewal refused");
      client.token_ = j.value("token", "");  // same player id
      client.renewAt_ = Now() + std::max(1.0, j.value("expiresIn", 3600.0) - RenewMargin);
    }(engine::Ref<ServicesClient>(this));
  }
  // Requests that find a renewal running wait for that one, and if it is refused they fail with
  // it.
  co_await renewing_;
}

// The strings are taken by value because they must survive the wait for a renewal.
engine::Task<HttpReply> ServicesClient::AuthorizedSend(std::string method, std::string path, std::string body) {
  if (!http_ || token_.empty()) throw ServicesSignInFailure("Not signed in to the services");
  const engine::Ref<ServicesClient> self(this);
  co_await RenewIfNeeded();
  ServicesClient& client = Alive(self);
  // token_ is read after the renewal, so the request carries the new one.
  co_return co_await client.http_->Send(std::move(method), std::move(path), std::move(body), client.token_);
}

// Turns a session reply into a handle and, with a relay, starts the network peer before the caller
// sees it. If that start fails the session is given up, so the caller gets an exception and no
// handle.
engine::Task<std::shared_ptr<SessionHandle>> ServicesClient::Bind(engine::Task<HttpReply> request, bool useRelay, bool asHost) {
  const engine::Ref<ServicesClient> self(this);
  HttpReply reply = co_await request;
  ServicesClient* client = self.Get();
  // Session callers get a SessionFailure here, where Alive would throw the general request
  // failure.
  if (!client) throw SessionFailure(SessionFailureCode::InvalidOperation, "The services client is gone.");
  if (reply.status != 200 && reply.status != 201) throw SessionRefusal(reply);
  std::shared_ptr<SessionHandle> handle = SessionHandle::FromServer(*client, reply.body, useRelay);
  if (!handle) throw SessionFailure(SessionFailureCode::Unknown, "The session service sent an unreadable session.");
  if (useRelay) {
    // co_await is not allowed inside a catch block, so the exception is carried out and the
    // clean-up runs after it.
    std::exception_ptr failed;
    try {
      if (!client->relayStarter_) throw SessionFailure(SessionFailureCode::NetworkManagerNotInitialized, "No network peer to start.");
      // The client may be destroyed during this wait; the code below uses only the handle.
      co_await client->relayStarter_(*handle, asHost);
    } catch (...) {
      failed = std::current_exception();
    }
    if (failed) {
      // Leave (or end) the session first, so nobody waits in a room whose peer never came up.
      try {
        // A host deletes the session, a joiner only leaves it. Errors from this step are swallowed
        // so that the original one is reported.
        if (asHost) co_await handle->DeleteAsync();
        else co_await handle->LeaveAsync();
      } catch (...) {
      }
      // A SessionFailure keeps its own code; another std::exception gets the start-failed code and
      // keeps its text.
      try {
        std::rethrow_exception(failed);
      } catch (const SessionFailure&) {
        throw;
      } catch (const std::exception& e) {
        throw SessionFailure(SessionFailureCode::NetworkManagerStartFailed, e.what());
      }
    }
  }
  co_return handle;
}

engine::Task<std::shared_ptr<SessionHandle>> ServicesClient::CreateSessionAsync(SessionRequestOptions options) {
  json body = {{"name", options.session.name},
               {"maxPlayers", options.session.maxPlayers},
               {"isPrivate", options.session.isPrivate},
               {"isLocked", options.session.isLocked},
               {"properties", PropertiesJson(options.session.properties)}};
  // Only the creator passes asHost as true, so a failed relay start here deletes the new session.
  return Bind(AuthorizedSend("POST", "/v1/sessions", body.dump()), options.useRelay, true);
}

engine::Task<std::shared_ptr<SessionHandle>> ServicesClient::JoinSessionByCodeAsync(std::string code, bool useRelay) {
  return Bind(AuthorizedSend("POST", "/v1/sessions/join", json{{"code", code}}.dump()), useRelay, false);
}

engine::Task<std::shared_ptr<SessionHandle>> ServicesClient::QuickJoinAsync(std::vector<QuickJoinFilter> filters, bool useRelay) {
  json list = json::array();
  for (const auto& f : filters) {
    // IndexedText with slot 2 becomes "S2". A field that is neither of the two tested goes out as
    // IsLocked, and an op other than Equal as GT.
    std::string field = f.field == QuickJoinFilter::Field::IndexedText ? "S" + std::to_string(f.slot)
                        : f.field == QuickJoinFilter::Field::AvailableSlots ? "AvailableSlots"
                                                                             : "IsLocked";
    list.push_back({{"field", field}, {"op", f.op == QuickJoinFilter::Op::Equal ? "EQ" : "GT"}, {"value", f.value}});
  }
  return Bind(AuthorizedSend("POST", "/v1/sessions/quick-join", json{{"filters", list}}.dump()), useRelay, false);
}

}  // namespace services
