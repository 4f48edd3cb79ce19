// The UDP relay on loopback, its threads pinned to one core and the senders on others:
//  - datagrams of 200 bytes forwarded per second, members to the host (goal >= 100,000/s);
//  - latency the relay adds: timestamped datagrams member to host through the relay against
//    the same between two plain sockets, at 20,000/s (goal: p99 added <= 0.5 ms).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "CorePinning.h"
#include "services/client/RelayClientSocket.h"
#include "services/common/SecureRandom.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RelayServer.h"
#include "services/server/RelayToken.h"

namespace {

using namespace services;
using Clock = std::chrono::steady_clock;

// Runs a relay inside the process and drives it with real client sockets from several threads.
// Both benchmarks start by building a Bound, which starts the relay, creates and joins a session,
// then polls the sockets towards the bound state. Sending and receiving threads share stack-held
// atomics, and are joined before those go out of scope. Results leave through state.counters, not
// through the iteration time. Timestamps come from one steady clock, so a time written by one
// thread can be subtracted in another.
double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }


// A relay on one core with one session of a host and `members` bound members.
struct Bound {
  // Members are destroyed in reverse order: the sockets go first, then the relay, and last the
  // store that was handed to it.
  MemorySessionStore store;
  std::unique_ptr<RelayServer> relay;
  std::vector<std::unique_ptr<RelayClientSocket>> sockets;  // [0] is the host

  explicit Bound(int members) {
    const auto cores = bench::AllowedCores();
    RelayOptions o;
    o.relaySecret = SecureRandomHex(32);
    o.packetsPerSecond = 1e9;  // measure the relay, not the budget
    o.bytesPerSecond = 1e12;
    // ORVELLE_BENCH_CORE picks the relay's core (default: the first allowed; -1: no pinning).
    const int core = bench::ChosenServerCore(cores);
    // On Linux a new thread inherits its creator's affinity, so this must come before the relay
    // starts for its threads to land on the chosen core.
    if (core >= 0) bench::PinThisThread({core});
    relay = std::make_unique<RelayServer>(o, store);
    std::string error;
    relay->Start(error);
    std::vector<int> others;
    for (int c : cores) {
      if (c != core) others.push_back(c);
    }
    // Threads created later inherit this wider set. With cores 0 to 3 and the relay on 0, the load
    // gets 1 to 3; if only one core is allowed, load and relay share it.
    bench::PinThisThread(others.empty() ? cores : others);
    SessionOptions so;
    so.maxPlayers = 16;
    Session s = *store.Create("host", so, relay->Pin(), 0).value;
    // Each join replaces s, so after the loop it lists everyone: three members give four entries
    // and four sockets.
    for (int i = 0; i < members; ++i) s = *store.JoinByCode("m" + std::to_string(i), s.joinCode, 0).value;
    for (const auto& m : s.members) {
      auto socket = std::make_unique<RelayClientSocket>();
      socket->Open({relay->PublicAddress(), s.allocationId, m.playerId,
                    DeriveRelayToken(o.relaySecret, s.allocationId, m.playerId, m.relayNonce)},
                   Now(), error);
      sockets.push_back(std::move(socket));
    }
    const double end = Now() + 3;
    // Binding advances through Poll, so the sockets are polled together until all are bound. The
    // wait ends after three seconds in either case.
    while (Now() < end) {
      bool all = true;
      for (auto& sck : sockets) {
        sck->Poll(Now(), {});
        all = all && sck->GetState() == RelayClientSocket::State::Bound;
      }
      if (all) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

void BM_RelayForwardsDatagramsOf200Bytes(benchmark::State& state) {
  Bound bound(3);
  // The payload is shortened so that it, the header and one further byte add up to 200.
  const std::vector<std::uint8_t> payload(200 - relay::HeaderSize - 1, 7);
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<long> received{0};
    std::thread host([&] {
      while (!stop) {
        bound.sockets[0]->Poll(Now(), [&](std::uint8_t, std::span<const std::uint8_t>) { received++; });
      }
    });
    std::vector<std::thread> senders;
    for (int m = 1; m <= 3; ++m) {
      // m is captured by value because the loop changes it while threads are starting. Each sender
      // uses its own socket, sockets[1] to sockets[3], and the host thread uses sockets[0].
      senders.emplace_back([&, m] {
        while (!stop) {
          // stop is checked once per burst of 64, so the flag adds little to the cost of a send.
          for (int i = 0; i < 64; ++i) bound.sockets[m]->Send(relay::HostSlot, payload);
          std::this_thread::yield();
        }
      });
    }
    // The counter is cumulative, so what was forwarded before the window is subtracted. A rise of
    // 300,000 over 3.0 s reports 100,000/s.
    const auto forwardedBefore = bound.relay->Counters().forwarded.load();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto forwarded = bound.relay->Counters().forwarded.load() - forwardedBefore;
    stop = true;
    for (auto& s : senders) s.join();
    host.join();
    state.counters["forwarded_per_s"] = static_cast<double>(forwarded) / seconds;
    state.counters["host_received_per_s"] = static_cast<double>(received) / seconds;
  }
}

// One-way latency of timestamped datagrams at `rate` per second for `seconds`.
template <class SendFn, class PollFn>
std::vector<double> Latencies(SendFn send, PollFn poll, double rate, double seconds) {
  std::vector<double> out;
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    // The receiver alone appends to out until it is joined, so the vector needs no lock. poll must
    // return when nothing has arrived, or stop would go unseen.
    while (!stop) poll([&](std::span<const std::uint8_t> d) {
      double sent = 0;
      if (d.size() >= sizeof sent) std::memcpy(&sent, d.data(), sizeof sent);
      out.push_back((Now() - sent) * 1000.0);
    });
  });
  std::vector<std::uint8_t> payload(195, 1);
  const auto start = Clock::now();
  const long total = static_cast<long>(rate * seconds);
  for (long i = 0; i < total; ++i) {
    // Due times count from start, not from the previous send, so one late wake-up does not shift
    // the rest. At 20,000/s, datagram 10,000 is due at 0.5 s.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i / rate)));
    const double t = Now();
    std::memcpy(payload.data(), &t, sizeof t);
    send(payload);
  }
  // Gives datagrams still in flight time to arrive. Lost ones simply leave no entry in out.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  receiver.join();
  std::sort(out.begin(), out.end());
  return out;
}

void BM_RelayAddedLatency(benchmark::State& state) {
  Bound bound(1);
  // The baseline: the same path between two plain connected loopback sockets.
  const int a = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0), b = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(b, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  // Port 0 let the kernel choose a port at bind; this reads it back into addr so that a can
  // connect to it.
  getsockname(b, reinterpret_cast<sockaddr*>(&addr), &size);
  connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  for (auto _ : state) {
    const auto direct = Latencies([&](const std::vector<std::uint8_t>& p) { send(a, p.data(), p.size(), 0); },
                                  [&](auto onData) {
                                    std::uint8_t buffer[2048];
                                    // b is non-blocking: with nothing queued recv returns -1,
                                    // onData is skipped and the receiver checks stop again.
                                    const ssize_t n = recv(b, buffer, sizeof buffer, 0);
                                    if (n > 0) onData(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
                                  },
                                  20000, 2);
    const auto relayed = Latencies([&](const std::vector<std::uint8_t>& p) { bound.sockets[1]->Send(relay::HostSlot, p); },
                                   [&](auto onData) {
                                     bound.sockets[0]->Poll(Now(), [&](std::uint8_t, std::span<const std::uint8_t> d) { onData(d); });
                                   },
                                   20000, 2);
    // Picks from a sorted vector, rounding the index down: for 40,000 samples, 0.99 * 39,999 gives
    // index 39,599. An empty vector gives -1.
    auto at = [](const std::vector<double>& v, double q) { return v.empty() ? -1.0 : v[static_cast<std::size_t>(q * (v.size() - 1))]; };
    state.counters["direct_p50_ms"] = at(direct, 0.5);
    state.counters["direct_p99_ms"] = at(direct, 0.99);
    state.counters["relay_p50_ms"] = at(relayed, 0.5);
    state.counters["relay_p99_ms"] = at(relayed, 0.99);
    // This is the difference between two separate p99s, not the p99 of per-datagram differences:
    // 0.70 ms relayed against 0.30 ms direct reports 0.40.
    state.counters["p99_added_ms"] = at(relayed, 0.99) - at(direct, 0.99);
    state.counters["relayed_count"] = static_cast<double>(relayed.size());
  }
  close(a);
  close(b);
}

}  // namespace

BENCHMARK(BM_RelayForwardsDatagramsOf200Bytes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RelayAddedLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
