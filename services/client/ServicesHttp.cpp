/*
 * Runs each HTTP request on a worker thread and races its answer against a timer. Send adds a Call
 * to a shared list, the worker posts its result and then marks the Call done, and a later Send
 * joins and erases it. The mutex guards the list and the done flags. Workers hold that shared
 * state by shared_ptr and never the ServicesHttp itself, so the destructor can hand the clean-up
 * to another thread.
 */
#include "services/client/ServicesHttp.h"

#include <httplib.h>

#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "services/client/ServicesFailure.h"

namespace services {
namespace {

// cpp-httplib names a failed connect only "Connection": say what it means to a player's log.
std::string Describe(httplib::Error error, const ServicesUrl& url) {
  const std::string where = url.host + ":" + std::to_string(url.port);
  switch (error) {
    case httplib::Error::Connection: return "Connection refused or unreachable (" + where + ")";
    case httplib::Error::ConnectionTimeout: return "Connection to " + where + " timed out";
    case httplib::Error::Read: return "Reading the answer from " + where + " failed or timed out";
    case httplib::Error::Write: return "Sending the request to " + where + " failed";
    case httplib::Error::Canceled: return "Request canceled";
    case httplib::Error::SSLConnection: return "Secure connection to " + where + " failed";
    case httplib::Error::SSLServerVerification: return "Server certificate of " + where + " not trusted";
    default: return "Request to " + where + " failed (" + httplib::to_string(error) + ")";
  }
}

// A timeout ends only the wait. The worker is not stopped here: it runs on until its own socket
// limits and is reaped by a later Send.
engine::Task<HttpReply> Capped(engine::Task<HttpReply> call, double cap, std::string what) {
  engine::Task<void> timer = engine::Delay(cap);
  const std::size_t first = co_await engine::WhenAny(call, timer);
  if (first == 1) throw ServicesRequestFailure(what + " timed out");
  // The call has finished by now, so this hands on its value or rethrows its failure without a
  // further wait.
  co_return co_await call;
}

}  // namespace

bool ServicesUrl::IsLoopback() const { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

std::string ServicesUrl::Origin() const { return scheme + "://" + host + ":" + std::to_string(port); }

bool ParseServicesUrl(const std::string& text, ServicesUrl& out, std::string& error) {
  const auto sep = text.find("://");
  if (sep == std::string::npos) {
    error = "services address must start with http:// or https://";
    return false;
  }
  // Parts of out are written before the later checks, so a caller must not use it when this
  // returns false.
  out.scheme = text.substr(0, sep);
  if (out.scheme != "http" && out.scheme != "https") {
    error = "services address must use http or https";
    return false;
  }
  std::string rest = text.substr(sep + 3);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos) {
    error = "services address must be scheme://host[:port] only";
    return false;
  }
  out.port = out.scheme == "https" ? 443 : 80;
  const auto colon = rest.rfind(':');
  if (colon != std::string::npos) {
    const std::string port = rest.substr(colon + 1);
    // The length and digit tests must come before stoi: with at most five digits it can neither
    // throw nor overflow. "70000" passes them and is then refused by the range test.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535 || std::stoi(port) == 0) {
      error = "services port must be 1 to 65535";
      return false;
    }
    out.port = std::stoi(port);
    rest = rest.substr(0, colon);
  }
  out.host = rest;
  return !out.host.empty();
}

struct ServicesHttp::Workers {
  std::mutex mutex;
  struct Call {
    std::shared_ptr<httplib::Client> client;
    engine::TaskSource<HttpReply> source;
    std::thread thread;
    bool done = false;
  };
  // A list, because each worker keeps a pointer to its own Call while others are added and erased
  // around it.
  std::list<Call> calls;
};

ServicesHttp::ServicesHttp(ServicesUrl url) : url_(std::move(url)), workers_(std::make_shared<Workers>()) {}

ServicesHttp::~ServicesHttp() {
  std::vector<std::shared_ptr<httplib::Client>> running;
  {
    std::lock_guard lock(workers_->mutex);
    for (auto& call : workers_->calls) {
      if (call.done) continue;
      // Its task fails at the next frame; whatever the worker posts later loses to this.
      call.source.PostFailure(std::make_exception_ptr(ServicesRequestFailure("Request canceled: the services client closed")));
      running.push_back(call.client);
    }
  }
  // Stopping a call blocks until its connect gives up (the client's lock is held meanwhile), so
  // the stops and the joins run on a thread of their own and the frame never waits for them.
  try {
    std::thread([workers = workers_, running = std::move(running)] {
      for (const auto& client : running) client->stop();
      std::list<Workers::Call> calls;
      {
        std::lock_guard lock(workers->mutex);
        calls.splice(calls.end(), workers->calls);  // the workers' pointers to them stay valid
      }
      // Joined without the mutex, because a worker still needs it to set done; holding it here
      // would deadlock.
      for (auto& call : calls) call.thread.join();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: every worker still ends on its own timeouts, holding only shared state.
    std::lock_guard lock(workers_->mutex);
    for (auto& call : workers_->calls) call.thread.detach();
  }
}

engine::Task<HttpReply> ServicesHttp::Send(std::string method, std::string path, std::string body, std::string bearer) {
  engine::TaskSource<HttpReply> source;
  const std::string what = method + " " + path;
  {
    std::lock_guard lock(workers_->mutex);
    // Reap finished workers so a long session does not pile them up.
    for (auto it = workers_->calls.begin(); it != workers_->calls.end();) {
      if (it->done) {
        // Joining under the mutex is fine here: done is set under the same mutex as the worker's
        // last step, so that worker no longer needs it.
        it->thread.join();
        it = workers_->calls.erase(it);
      } else {
        ++it;
      }
    }
    auto client = std::make_shared<httplib::Client>(url_.Origin());
    // These limits cover single connects, reads and writes, not the whole call. A server that
    // trickles its answer can outlast them, which is why the cap exists as well.
    client->set_connection_timeout(5, 0);
    client->set_read_timeout(15, 0);
    client->set_write_timeout(5, 0);
    client->set_keep_alive(false);
    workers_->calls.push_back({client, source, {}, false});
    auto* call = &workers_->calls.back();
    // The thread starts while the mutex is held, so the worker cannot set done before call->thread
    // is assigned, and no reaper sees a finished Call without its thread.
    call->thread = std::thread([workers = workers_, client, call, source, url = url_, method, path, body = std::move(body),
                                bearer = std::move(bearer)] {
      httplib::Headers headers;
      if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
      // A method other than GET, DELETE or PATCH is sent as POST, and a GET ignores the body.
      httplib::Result r = method == "GET"      ? client->Get(path.c_str(), headers)
                          : method == "DELETE" ? client->Delete(path.c_str(), headers, body, "application/json")
                          : method == "PATCH"  ? client->Patch(path.c_str(), headers, body, "application/json")
                                               : client->Post(path.c_str(), headers, body, "application/json");
      if (r) {
        source.PostValue(HttpReply{r->status, r->body});
      } else {
        source.PostFailure(std::make_exception_ptr(ServicesRequestFailure(Describe(r.error(), url))));
      }
      std::lock_guard lock(workers->mutex);
      call->done = true;
    });
  }
  // The cap is copied when the call starts, so a later SetCallCap affects only later requests.
  return Capped(source.GetTask(), callCap_, what);
}

}  // namespace services
