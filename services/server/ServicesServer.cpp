/*
 * Serves the session API over HTTP and JSON. A request passes the pre-routing check and, on most
 * routes, a wrapper that signs the player in and parses the body; the handler then reads its
 * fields, calls the store and turns the result into a reply or a refusal. Sessions, sign-ins and
 * rate counts live in the store, while this class keeps its options, counters and two threads, one
 * accepting connections and one sweeping the store. Start registers the handlers before it binds
 * and launches the threads; Stop ends both.
 */
#include "services/server/ServicesServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>

#include "services/common/SecureRandom.h"
#include "services/common/Sha256.h"
#include "services/server/JoinCode.h"
#include "services/server/SessionJson.h"

namespace services {
namespace {

using nlohmann::json;

// The clock used when the constructor is given none. It is monotonic, so setting the system time
// does not move the token expiries computed from it.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Exactly 32 lower-case hex characters; upper case is refused as well.
bool IsSessionId(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The bearer token of a request, shape-checked (64 lower-case hex characters), or empty.
std::string BearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view Prefix = "Bearer ";
  // The exact length, 7 for the prefix plus 64 for the token, is tested first, so trailing spaces
  // or a second value are refused. The prefix is compared with its case.
  if (header.size() != Prefix.size() + 64 || header.compare(0, Prefix.size(), Prefix) != 0) return {};
  std::string token = header.substr(Prefix.size());
  if (token.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
  return token;
}

// Sign-ins are saved, found and dropped by this hash, so the store calls here never carry the
// token itself.
std::string TokenHash(const std::string& token) { return ToHex(Sha256(token)); }

void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// The packaged cpp-httplib listens with a backlog of 5: a burst of new connections (one
// request each) overflows it and those clients wait a second for a SYN retry. Listening again
// on the same socket only raises the backlog; the socket is found by its port.
void WidenListenBacklog(int port) {
  // Tries the descriptor numbers 0 to 1023 in turn; one that is closed or is not a socket fails
  // getsockopt and is passed over.
  for (int fd = 0; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    // Only sockets already listening go further, so this has to run after the bind in Start.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    int bound = 0;
    // Ports are stored in network byte order and need converting before the comparison. For any
    // other address family bound stays 0, which cannot match, as Start passes a positive port.
    if (address.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    if (bound == port) listen(fd, 1024);
  }
}

}  // namespace

// The worker threads share the reader without a lock: it is set once in the constructor, and the
// handlers call only its const and static methods.
struct ServicesServer::Impl {
  httplib::Server http;
  RequestReader reader;
};

// Impl starts with a reader using the default limits, so the body replaces it with one using the
// configured limits. The store is held by reference and must outlive the server, because handlers
// and the sweeper call it until Stop has joined them.
ServicesServer::ServicesServer(ServerOptions options, ISessionStore& store, Clock clock)
    : impl_(std::make_unique<Impl>()), options_(std::move(options)), store_(store), clock_(clock ? std::move(clock) : SteadySeconds) {
  impl_->reader = RequestReader(options_.limits);
  // One instance alone may keep a secret of its own; instances sharing a store are given one.
  if (options_.relaySecret.empty()) options_.relaySecret = SecureRandomHex(32);
}

// Stop must come before the members are destroyed: destroying a thread that was not joined ends
// the process, and the handlers use this object.
ServicesServer::~ServicesServer() { Stop(); }

// The helper lambdas below are locals, but the handlers that use them run after Start has
// returned. That is why they are captured by value; a reference to refuse or answer would dangle.
bool ServicesServer::Start(std::string& error) {
  httplib::Server& http = impl_->http;
  const int threads = std::max(4, options_.threads);
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // One request per connection, so a client that keeps its connection open cannot hold on to a
  // pool thread between requests.
  http.set_keep_alive_max_count(1);
  http.set_keep_alive_timeout(options_.keepAliveSeconds);
  http.set_read_timeout(options_.readTimeoutSeconds, 0);
  http.set_write_timeout(options_.readTimeoutSeconds, 0);
  // The library answers a larger body with 413, which the error handler below words. ParseObject
  // applies the same limit again to the text it is given.
  http.set_payload_max_length(options_.limits.maxBody);

  // Every refusal raises refused, and three of the codes raise a counter of their own as well, so
  // the counters overlap and must not be added up.
  auto refuse = [this](httplib::Response& res, RefusalCode code, std::string message) {
    counters_.refused++;
    if (code == RefusalCode::RateLimitExceeded) counters_.rateLimited++;
    if (code == RefusalCode::InvalidRequest) counters_.malformed++;
    if (code == RefusalCode::NotAuthorized) counters_.unauthorized++;
    Reply(res, RefusalStatus(code), SessionJson::RefusalOf({code, std::move(message)}));
  };

  // Checked on the headers alone, before the body is read or inflated.
  http.set_pre_routing_handler([this, refuse](const httplib::Request& req, httplib::Response& res) {
    counters_.requests++;
    if (req.has_header("Content-Encoding")) {
      refuse(res, RefusalCode::InvalidRequest, "Content-Encoding is not accepted.");
      // Set after refuse, which has already written the status belonging to InvalidRequest; the
      // other way round the 415 would be lost.
      res.status = 415;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    // The path comes without its query string, and neither headers nor bodies are logged, so
    // bearer tokens stay out of the access log.
    if (accessLog_) accessLog_(req.method + " " + req.path + " " + std::to_string(res.status) + " " + req.remote_addr);
  });
  // The store's backing service is down or too slow: a 503 the client maps, never a hang.
  http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
    counters_.unavailable++;
    std::string message = "Service unavailable.";
    try {
      // Rethrowing is how the type is told apart: StoreUnavailable keeps the first message and
      // other standard exceptions get the second. The exception's own text is not sent to the
      // client.
      std::rethrow_exception(error);
    } catch (const StoreUnavailable&) {
    } catch (const std::exception&) {
      message = "Internal error.";
    }
    Reply(res, 503, SessionJson::RefusalOf({RefusalCode::ServiceUnavailable, message}));
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library calls this for error statuses in general, including those that refuse has
    // already answered. Returning here keeps the specific reason; only bare errors, such as an
    // unknown path, are filled in below.
    if (!res.body.empty()) return;
    const RefusalCode code = res.status == 404 ? RefusalCode::SessionNotFound : RefusalCode::InvalidRequest;
    const char* message = res.status == 404 ? "Not found." : res.status == 413 ? "Body too large." : "Bad request.";
    res.set_content(SessionJson::RefusalOf({code, message}).dump(), "application/json");
  });

  // Authenticates, reads the body strictly and hands both to `handle`.
  auto route = [this, refuse](auto handle) {
    return [this, refuse, handle](const httplib::Request& req, httplib::Response& res) {
      // Read once, so every store call made for one request works with the same time.
      const double now = clock_();
      const std::string token = BearerToken(req);
      std::optional<PlayerSignIn> signIn;
      // A missing or misshapen token costs no store lookup and gets the same refusal as an unknown
      // one. The body is parsed only after the sign-in has been found.
      if (!token.empty()) signIn = store_.FindSignIn(TokenHash(token), now);
      if (!signIn) return refuse(res, RefusalCode::NotAuthorized, "Not authorized.");
      std::string error;
      auto body = impl_->reader.ParseObject(req.body, error);
      if (!body) return refuse(res, RefusalCode::InvalidRequest, error);
      handle(req, res, signIn->playerId, *body, now);
    };
  };
  // Runs onSuccess only when the result holds a value. It does so before returning, so the
  // callbacks passed in may capture the caller's locals by reference.
  auto answer = [this, refuse](httplib::Response& res, const auto& result, auto onSuccess) {
    if (!result.Ok()) return refuse(res, result.refusal.code, result.refusal.message);
    onSuccess(*result.value);
  };

  http.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) { Reply(res, 200, {{"ok", true}}); });

  // Saves the hash before replying, so if the store throws the client gets the 503 and never a
  // token that was not recorded. The plain token appears only in this reply, and its length must
  // match what BearerToken accepts.
  auto issue = [this](httplib::Response& res, const std::string& playerId, double now) {
    const std::string token = SecureRandomHex(32);
    store_.SaveSignIn(TokenHash(token), {playerId, now + options_.tokenLifetime}, now);
    Reply(res, 200, {{"playerId", playerId}, {"token", token}, {"expiresIn", options_.tokenLifetime}});
  };
  http.Post("/v1/auth/anonymous", [this, refuse, issue](const httplib::Request& req, httplib::Response& res) {
    const double now = clock_();
    std::string error;
    auto body = impl_->reader.ParseObject(req.body, error);
    // Only an empty object is accepted. This comes before the rate check, so a malformed request
    // does not use up the address's allowance.
    if (!body || !body->empty()) return refuse(res, RefusalCode::InvalidRequest, body ? "unknown field" : error);
    if (!store_.ConsumeRate("signin:" + req.remote_addr, options_.signInsPerAddress, options_.rateWindowSeconds, now)) {
      return refuse(res, RefusalCode::RateLimitExceeded, "Rate limit exceeded.");
    }
    issue(res, SecureRandomHex(12), now);
  });
  http.Post("/v1/auth/renew", [this, refuse, issue](const httplib::Request& req, httplib::Response& res) {
    const double now = clock_();
    const std::string token = BearerToken(req);
    std::optional<PlayerSignIn> signIn;
    if (!token.empty()) signIn = store_.FindSignIn(TokenHash(token), now);
    if (!signIn) return refuse(res, RefusalCode::NotAuthorized, "Not authorized.");
    // The old token goes before the new one is saved, so the two never work side by side. The
    // player id is carried over, which keeps the player's sessions.
    store_.DropSignIn(TokenHash(token));
    issue(res, signIn->playerId, now);
  });

  http.Post("/v1/sessions", route([this, refuse, answer](const httplib::Request& req, httplib::Response& res,
                                                       const std::string& player, const json& body, double now) {
    std::string error;
    auto options = impl_->reader.ReadSessionOptions(body, error);
    if (!options) return refuse(res, RefusalCode::InvalidRequest, error);
    // Charged after the body has been accepted, so a request refused for its fields does not count
    // against the player.
    if (!store_.ConsumeRate("host:" + player, options_.sessionsHostedPerPlayer, options_.rateWindowSeconds, now)) {
      return refuse(res, RefusalCode::RateLimitExceeded, "Rate limit exceeded.");
    }
    // Pinned to the least loaded live relay; without one the session has no relay.
    const std::optional<RelayPin> relay = store_.PickRelay(now);
    // Without a live relay an empty pin is passed and the session is still created.
    answer(res, store_.Create(player, *options, relay.value_or(RelayPin{}), now),
           [&](const Session& s) { Reply(res, 201, SessionJson::ForMember(s, player, options_.relaySecret)); });
  }));

  http.Post("/v1/sessions/join", route([this, refuse, answer](const httplib::Request& req, httplib::Response& res,
                                                            const std::string& player, const json& body, double now) {
    std::string error;
    auto code = impl_->reader.ReadJoinCode(body, error);
    if (!code) return refuse(res, RefusalCode::InvalidRequest, error);
    const std::string byPlayer = "joinfail:p:" + player;
    const std::string byAddress = "joinfail:a:" + req.remote_addr;
    // Only looks at the counts, without adding to them. Once either is over its limit, even a
    // correct code is refused until the count allows joins again.
    if (store_.RateExceeded(byPlayer, options_.failedJoinsPerPlayer, options_.rateWindowSeconds, now) ||
        store_.RateExceeded(byAddress, options_.failedJoinsPerAddress, options_.rateWindowSeconds, now)) {
      return refuse(res, RefusalCode::RateLimitExceeded, "Rate limit exceeded.");
    }
    // Charges the player and the address together, so signing in again as a new player from the
    // same address does not clear the address's count. The results are ignored, because the answer
    // is already settled.
    auto failed = [&] {
      store_.ConsumeRate(byPlayer, options_.failedJoinsPerPlayer, options_.rateWindowSeconds, now);
      store_.ConsumeRate(byAddress, options_.failedJoinsPerAddress, options_.rateWindowSeconds, now);
    };
    // A malformed code is answered like an unknown one, without a lookup.
    if (!JoinCode::IsWellFormed(*code)) {
      failed();
      return refuse(res, RefusalCode::SessionNotFound, "Session not found.");
    }
    auto result = store_.JoinByCode(player, *code, now);
    // Only an unknown code counts as a failed try; joins that succeed or are refused for another
    // reason are free.
    if (!result.Ok() && result.refusal.code == RefusalCode::SessionNotFound) failed();
    answer(res, result, [&](const Session& s) { Reply(res, 200, SessionJson::ForMember(s, player, options_.relaySecret)); });
  }));

  http.Post("/v1/sessions/quick-join", route([this, refuse, answer](const httplib::Request&, httplib::Response& res,
                                                                  const std::string& player, const json& body, double now) {
    std::string error;
    auto filters = impl_->reader.ReadQuickJoin(body, error);
    if (!filters) return refuse(res, RefusalCode::InvalidRequest, error);
    // An empty filter list is passed on as it is. Finding no session here does not count as a
    // failed join.
    answer(res, store_.QuickJoin(player, *filters, now),
           [&](const Session& s) { Reply(res, 200, SessionJson::ForMember(s, player, options_.relaySecret)); });
  }));

  // Every per-session route: the id is shape-checked before the store is asked.
  auto sessionRoute = [this, refuse, route](auto handle) {
    return route([refuse, handle](const httplib::Request& req, httplib::Response& res, const std::string& player,
                                  const json& body, double now) {
      const std::string id = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
      if (!IsSessionId(id)) return refuse(res, RefusalCode::SessionNotFound, "Session not found.");
      handle(req, res, id, player, body, now);
    });
  };
  // The one group captures the id and cannot span a slash, so it never swallows "/leave" or
  // "/events". A GET of /v1/sessions/join does match, with "join" as the id, and is then refused
  // by IsSessionId.
  const std::string idPattern = "/v1/sessions/([^/]+)";
  http.Get(idPattern, sessionRoute([this, answer](const httplib::Request&, httplib::Response& res, const std::string& id,
                                                  const std::string& player, const json&, double now) {
    answer(res, store_.Get(id, player, now), [&](const Session& s) { Reply(res, 200, SessionJson::ForMember(s, player, options_.relaySecret)); });
  }));
  http.Post(idPattern + "/leave", sessionRoute([this, answer](const httplib::Request&, httplib::Response& res,
                                                              const std::string& id, const std::string& player,
                                                              const json&, double now) {
    // The value itself carries nothing for the client; an Ok result is the whole answer.
    answer(res, store_.Leave(id, player, now), [&](bool) { Reply(res, 200, {{"ok", true}}); });
  }));
  http.Patch(idPattern, sessionRoute([this, refuse, answer](const httplib::Request&, httplib::Response& res,
                                                            const std::string& id, const std::string& player,
                                                            const json& body, double now) {
    std::string error;
    auto update = impl_->reader.ReadUpdate(body, error);
    if (!update) return refuse(res, RefusalCode::InvalidRequest, error);
    // Passes isLocked as an optional, so a request that leaves the field out does not read as
    // unlocking.
    answer(res, store_.Update(id, player, update->isLocked, update->properties, now),
           [&](const Session& s) { Reply(res, 200, SessionJson::ForMember(s, player, options_.relaySecret)); });
  }));
  http.Delete(idPattern, sessionRoute([this, answer](const httplib::Request&, httplib::Response& res, const std::string& id,
                                                     const std::string& player, const json&, double now) {
    answer(res, store_.Delete(id, player, now), [&](bool) { Reply(res, 200, {{"ok", true}}); });
  }));
  http.Post(idPattern + "/heartbeat", sessionRoute([this, refuse, answer](const httplib::Request&, httplib::Response& res,
                                                                          const std::string& id, const std::string& player,
                                                                          const json& body, double now) {
    std::string error;
    auto since = impl_->reader.ReadSince(body, error);
    if (!since) return refuse(res, RefusalCode::InvalidRequest, error);
    // Answers in the same form as the events route, so one client reader can serve both; here the
    // position comes from the body.
    answer(res, store_.Heartbeat(id, player, *since, now),
           [&](const HeartbeatAnswer& a) { Reply(res, 200, SessionJson::HeartbeatOf(a, player, options_.relaySecret)); });
  }));
  http.Get(idPattern + "/events", sessionRoute([this, refuse, answer](const httplib::Request& req, httplib::Response& res,
                                                                      const std::string& id, const std::string& player,
                                                                      const json&, double now) {
    // A missing parameter reads as empty text, which ParseSince takes as 0. ParseSince gives no
    // reason of its own, so the message is supplied here.
    auto since = RequestReader::ParseSince(req.get_param_value("since"));
    if (!since) return refuse(res, RefusalCode::InvalidRequest, "since must be a whole number");
    answer(res, store_.Events(id, player, *since, now),
           [&](const HeartbeatAnswer& a) { Reply(res, 200, SessionJson::HeartbeatOf(a, player, options_.relaySecret)); });
  }));

  if (options_.listenPort == 0) {
    port_ = http.bind_to_any_port(options_.listenHost);
  } else {
    port_ = http.bind_to_port(options_.listenHost, options_.listenPort) ? options_.listenPort : -1;
  }
  // Both binding calls report failure as a value that is not positive. No thread has started yet,
  // and running_ is still false, so a later Stop returns at once.
  if (port_ <= 0) {
    error = "cannot listen on " + options_.listenHost + ":" + std::to_string(options_.listenPort);
    port_ = 0;
    return false;
  }
  WidenListenBacklog(port_);
  // Must be set before the sweeper starts, as its loop would otherwise end on the first test.
  running_ = true;
  serving_ = std::thread([this] { impl_->http.listen_after_bind(); });
  sweeper_ = std::thread([this] {
    while (running_) {
      // Sleeps in tenths so that Stop does not wait out a whole interval: with a 5 second interval
      // it waits about half a second at most for the sleep. The flag is tested again before
      // sweeping.
      for (int i = 0; i < 10 && running_; ++i) std::this_thread::sleep_for(std::chrono::duration<double>(options_.sweepIntervalSeconds / 10));
      if (running_) store_.Sweep(clock_());
    }
  });
  // stop() only takes effect once the accept loop runs.
  for (int i = 0; i < 2000 && !impl_->http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void ServicesServer::Stop() {
  // The exchange lets one call through, so a second Stop, or the destructor after an explicit one,
  // does nothing. It also tells the sweeper to finish.
  if (!running_.exchange(false)) return;
  // Has to precede the join, because the serving thread stays inside listen_after_bind until the
  // server is stopped.
  impl_->http.stop();
  if (serving_.joinable()) serving_.join();
  if (sweeper_.joinable()) sweeper_.join();
}

}  // namespace services
