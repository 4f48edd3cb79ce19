// The services server under load on loopback, the server's threads pinned to one core (the
// first allowed) and the load on the others:
//  - heartbeats per second, closed loop, one request per connection (goal: memory >= 3,000/s,
//    Redis >= 1,000/s);
//  - 1,000 sessions of four heartbeating at 2,000/s in total, open loop, latency measured from
//    each request's scheduled time (goal: p99 <= 25 ms, memory store);
//  - bytes per idle session (goal: <= 8 KB), in-process heap for the memory store and Redis's
//    used_memory for the Redis store;
//  - a new client's answer while 64 idle connections are held open (goal: <= 100 ms, well
//    before any idle one times out).
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CorePinning.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RedisSessionStore.h"
#include "services/server/ServicesServer.h"
#include "tests/services/RedisTestServer.h"

namespace {

using namespace services;
using nlohmann::json;
using Clock = std::chrono::steady_clock;


// Puts a services server under HTTP load and reports rates, latencies and memory through
// state.counters. Loaded starts the server and signs members in through its endpoints, leaving
// session and token pairs that Heartbeat turns into requests. The closed-loop and scheduled
// benchmarks share those pairs among client threads and join the threads before reading results.
// The memory benchmarks bypass HTTP and fill a store directly, comparing usage before and after.
// The idle-connection benchmark starts its own server with default options and no pinning.
struct Member {
  std::string session, token;
};

// A server pinned to one core, with `sessions` sessions of `size` members signed in.
struct Loaded {
  std::unique_ptr<ISessionStore> store;
  std::unique_ptr<ServicesServer> server;
  // Members of one session sit side by side, its creator first: with size 4, session 2 holds
  // indexes 8 to 11 and index 8 created it.
  std::vector<Member> members;
  std::unique_ptr<test::RedisTestServer> redis;

  Loaded(bool useRedis, int sessions, int size) {
    const auto cores = bench::AllowedCores();
    // Redis is set up before the pinning below, so whatever it starts keeps the affinity this
    // thread had on entry rather than the server's single core.
    if (useRedis) {
      redis = std::make_unique<test::RedisTestServer>();
      RedisStoreOptions o;
      o.endpoint.port = redis->Port();
      store = std::make_unique<RedisSessionStore>(o);
    } else {
      store = std::make_unique<MemorySessionStore>();
    }
    ServerOptions options;
    options.signInsPerAddress = 1 << 30;
    options.sessionsHostedPerPlayer = 1 << 30;
    // ORVELLE_BENCH_CORE picks the server's core (default: the first allowed).
    const int core = bench::ChosenServerCore(cores);
    // Threads inherit the affinity of their creator on Linux, so the pin must precede the server's
    // start. The thread moves to the other cores afterwards, before any load thread exists.
    bench::PinThisThread({core});
    server = std::make_unique<ServicesServer>(options, *store);
    std::string error;
    server->Start(error);
    std::vector<int> others;
    for (int c : cores) {
      if (c != core) others.push_back(c);
    }
    bench::PinThisThread(others.empty() ? cores : others);
    httplib::Client c("127.0.0.1", server->Port());
    for (int s = 0; s < sessions; ++s) {
      std::string id, code;
      for (int m = 0; m < size; ++m) {
        auto signIn = json::parse(c.Post("/v1/auth/anonymous", "{}", "application/json")->body);
        const std::string token = signIn["token"];
        httplib::Headers h{{"Authorization", "Bearer " + token}};
        // The first member creates the session and the others join by its code, so id and code
        // must outlive the inner loop's turns.
        if (m == 0) {
          auto made = json::parse(c.Post("/v1/sessions", h, R"({"name":"Bench","maxPlayers":4})", "application/json")->body);
          id = made["id"];
          code = made["code"];
        } else {
          c.Post("/v1/sessions/join", h, json{{"code", code}}.dump(), "application/json");
        }
        members.push_back({id, token});
      }
    }
  }
};

bool Heartbeat(httplib::Client& c, const Member& m) {
  auto r = c.Post("/v1/sessions/" + m.session + "/heartbeat", {{"Authorization", "Bearer " + m.token}}, R"({"since":0})",
                  "application/json");
  // The result is empty when the request got no response, so it is tested before its status. Any
  // status other than 200 also counts as a failure.
  return r && r->status == 200;
}

// Each worker waits for a reply before sending again, so at most eight requests are in flight and
// a slower server lowers the rate instead of building a queue.
void ClosedLoopHeartbeats(benchmark::State& state, bool useRedis) {
  Loaded loaded(useRedis, 100, 4);
  const int threads = 8;
  for (auto _ : state) {
    std::atomic<long> done{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        httplib::Client c("127.0.0.1", loaded.server->Port());
        // Workers step by the thread count: worker 0 takes 0, 8, 16 and so on. As 400 members
        // divide evenly by 8, each worker cycles through its own 50 and no two share a member.
        for (std::size_t i = t; !stop; i += threads) {
          (Heartbeat(c, loaded.members[i % loaded.members.size()]) ? done : failed)++;
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    for (auto& w : workers) w.join();
    // Read after the joins, so the time also covers requests that were in flight when stop was set
    // and are counted in done.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["heartbeats_per_s"] = static_cast<double>(done) / seconds;
    state.counters["failed"] = static_cast<double>(failed);
  }
}

void BM_HeartbeatsMemory(benchmark::State& state) { ClosedLoopHeartbeats(state, false); }
void BM_HeartbeatsRedis(benchmark::State& state) { ClosedLoopHeartbeats(state, true); }

// 4,000 members, 2,000 heartbeats a second between them, each sent at its scheduled time.
void BM_ThousandSessionsOfFourAt2000PerSecond(benchmark::State& state) {
  Loaded loaded(false, 1000, 4);
  // With 32 threads each has a request due every 16 ms. A reply slower than that delays the
  // thread's next send, and the delay is counted in that request's latency.
  const int threads = 32;
  const double rate = 2000.0, seconds = 4.0;
  for (auto _ : state) {
    // One vector per thread, all made up front, so workers append without a lock; they are merged
    // only after the joins.
    std::vector<std::vector<double>> latencies(threads);
    std::atomic<long> failed{0};
    // Starting 50 ms ahead lets the threads be created before the first requests fall due.
    const auto start = Clock::now() + std::chrono::milliseconds(50);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        httplib::Client c("127.0.0.1", loaded.server->Port());
        const long total = static_cast<long>(rate * seconds);
        for (long i = t; i < total; i += threads) {
          // Request i is due i / rate seconds after start: at 2,000/s, request 3,000 is due at 1.5
          // s.
          const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i / rate));
          std::this_thread::sleep_until(due);
          if (!Heartbeat(c, loaded.members[static_cast<std::size_t>(i) % loaded.members.size()])) failed++;
          // Measured from due, not from the actual send, so time spent waiting behind an earlier
          // slow request is included. Failed requests are recorded too.
          latencies[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
        }
      });
    }
    for (auto& w : workers) w.join();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    state.counters["p50_ms"] = all[all.size() / 2];
    // For 8,000 samples this reads index 7,920 of the sorted list, leaving 79 slower ones above
    // it.
    state.counters["p99_ms"] = all[all.size() * 99 / 100];
    state.counters["max_ms"] = all.back();
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["sent"] = static_cast<double>(all.size());
  }
}

// Idle sessions as quick play makes them: one member, five indexed properties.
SessionOptions QuickPlayRoom() {
  SessionOptions o;
  o.name = "Quick play";
  o.properties = {{"game", "OrvelleSkorrun", true, 1}, {"mode", "OrvelleSurvival", true, 2}, {"protocolVersion", "12", true, 3},
                  {"buildVersion", "m26-2", true, 4}, {"state", "Waiting", true, 5}};
  return o;
}

void BM_BytesPerIdleSessionMemory(benchmark::State& state) {
  for (auto _ : state) {
    MemorySessionStore store;
    // Taken once the empty store exists, so only growth from the sessions counts. A growth of
    // 60,000,000 bytes over 10,000 sessions reports 6,000 each.
    const std::size_t before = mallinfo2().uordblks;
    const int n = 10000;
    for (int i = 0; i < n; ++i) store.Create("player" + std::to_string(i), QuickPlayRoom(), {"relay", "127.0.0.1:1"}, 0);
    state.counters["bytes_per_session"] = static_cast<double>(mallinfo2().uordblks - before) / n;
  }
}

long UsedMemory(int port) {
  redisContext* c = redisConnect("127.0.0.1", port);
  auto* r = static_cast<redisReply*>(redisCommand(c, "INFO memory"));
  // The text is copied out because the reply's buffer is freed on the next line.
  const std::string info(r->str, r->len);
  freeReplyObject(r);
  redisFree(c);
  const auto at = info.find("used_memory:");
  // Skips the 12 characters of the key; stol then stops at the line end. The colon in the search
  // keeps longer keys such as used_memory_human from matching.
  return std::stol(info.substr(at + 12));
}

void BM_BytesPerIdleSessionRedis(benchmark::State& state) {
  for (auto _ : state) {
    test::RedisTestServer redis;
    RedisStoreOptions o;
    o.endpoint.port = redis.Port();
    RedisSessionStore store(o);
    // Read after the store is built, so memory Redis already uses by then is left out of the
    // per-session figure.
    const long before = UsedMemory(redis.Port());
    const int n = 10000;
    for (int i = 0; i < n; ++i) store.Create("player" + std::to_string(i), QuickPlayRoom(), {"relay", "127.0.0.1:1"}, 0);
    state.counters["bytes_per_session"] = static_cast<double>(UsedMemory(redis.Port()) - before) / n;
  }
}

// Connects and sends nothing: a pool thread (or the connection cap) is held for its wait.
int OpenIdleConnection(int port) {
  // The caller owns the returned descriptor and must close it. If connecting fails, it is closed
  // here and -1 is returned.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void BM_NewClientAnsweredBeside64IdleConnections(benchmark::State& state) {
  MemorySessionStore store;
  ServicesServer server(ServerOptions{}, store);
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> latencies;
  for (auto _ : state) {
    // Opening and closing the idle connections is kept out of the benchmark's own timing; the
    // latencies vector uses separate clock readings around the request.
    state.PauseTiming();
    std::vector<int> idle;
    for (int i = 0; i < 64; ++i) idle.push_back(OpenIdleConnection(server.Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // all accepted and waiting
    state.ResumeTiming();
    const auto start = Clock::now();
    httplib::Client c("127.0.0.1", server.Port());
    // The timeouts bound the connection and read waits, so a server tied up by the idle
    // connections shows as an error rather than a hang.
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(2, 0);
    auto reply = c.Get("/v1/health");
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    state.PauseTiming();
    // SkipWithError does not leave the loop body, so the idle descriptors are still closed below.
    if (!reply || reply->status != 200) state.SkipWithError("the new client was not answered");
    for (int fd : idle) {
      if (fd >= 0) close(fd);
    }
    state.ResumeTiming();
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["max_ms"] = latencies.empty() ? 0.0 : latencies.back();
  // With ten samples this is index 5, the upper of the two middle values.
  state.counters["median_ms"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
  server.Stop();
}

}  // namespace

BENCHMARK(BM_NewClientAnsweredBeside64IdleConnections)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration is enough here, since the body runs its own three-second load and reports rates as
// counters.
BENCHMARK(BM_HeartbeatsMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HeartbeatsRedis)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ThousandSessionsOfFourAt2000PerSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BytesPerIdleSessionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesPerIdleSessionRedis)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
