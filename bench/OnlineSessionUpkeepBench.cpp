// The session controller's per-frame upkeep with a bound quick-play session on a listening host
// whose hub is spawned: the lifecycle refresh, the player count, the countdown tick and the
// hub's seconds (goal: <= 5 us per frame, no heap allocation).
#include <benchmark/benchmark.h>

#include <memory>

#include "AllocationCounter.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/online/OnlineServicesGate.h"
#include "game/online/OnlineSessionController.h"
#include "netcode/MemoryNetwork.h"
#include "netcode/MemoryTransport.h"
#include "netcode/NetworkManager.h"
#include "netcode/NetworkObject.h"
#include "services/client/ServicesFailure.h"

namespace {

engine::Task<void> Done() {
  engine::TaskSource<void> s;
  s.TrySetValue();
  return s.GetTask();
}

// Answers as already initialized and signed in, so quick play has no sign-in to wait for.
struct SignedIn final : game::IOnlineServicesPlatform {
  bool IsInitialized() const override { return true; }
  engine::Task<void> InitializeAsync() override { return Done(); }
  bool HasSignInService() const override { return true; }
  bool IsSignedIn() const override { return true; }
  std::string PlayerId() const override { return "bench"; }
  engine::Task<void> SignInAnonymouslyAsync() override { return Done(); }
};

// A session with fixed answers: public, hosted by this player, with two of four seats taken. It is
// its own host view, so AsHost returns the same object. The events are handed out by reference and
// live exactly as long as the session, and nothing in this bench raises them.
struct HostedSession final : game::IOnlineSession, game::IOnlineSessionHostView {
  std::string id = "s", code = "ABC234";
  std::map<std::string, services::SessionProperty> properties;
  engine::Event<> deleted, removed, hostChanged;
  engine::Event<const std::string&> joined, left;
  const std::string& Id() const override { return id; }
  const std::string& Code() const override { return code; }
  bool IsHost() const override { return true; }
  bool IsPrivate() const override { return false; }
  int MaxPlayers() const override { return 4; }
  int PlayerCount() const override { return 2; }
  const std::map<std::string, services::SessionProperty>& Properties() const override { return properties; }
  engine::Event<>& Deleted() override { return deleted; }
  engine::Event<>& RemovedFromSession() override { return removed; }
  engine::Event<>& HostChanged() override { return hostChanged; }
  engine::Event<const std::string&>& PlayerJoined() override { return joined; }
  engine::Event<const std::string&>& PlayerHasLeft() override { return left; }
  engine::Task<void> LeaveAsync() override { return Done(); }
  IOnlineSessionHostView& AsHost() override { return *this; }
  bool IsLocked() const override { return false; }
  // Host changes are accepted and dropped: the session keeps reporting itself unlocked, and its
  // properties stay as they were filled at creation.
  void SetLocked(bool) override {}
  void SetProperty(const services::SessionProperty&) override {}
  engine::Task<void> SavePropertiesAsync() override { return Done(); }
  engine::Task<void> DeleteAsync() override { return Done(); }
};

// Quick play that finds nothing and creates, starting the world's host as the relay would.
struct Service final : game::IOnlineSessionService {
  // Copies the requested properties by key, where a later duplicate replaces an earlier one. It
  // then starts the host before returning, so the network is already up when the controller
  // receives the session. A current NetworkManager must exist by this point.
  engine::Task<game::OnlineSessionPtr> CreateSessionAsync(game::OnlineSessionOptions options) override {
    auto s = std::make_shared<HostedSession>();
    for (const auto& p : options.session.properties) s->properties[p.key] = p;
    netcode::NetworkManager::Current()->StartHost();
    engine::TaskSource<game::OnlineSessionPtr> t;
    t.TrySetValue(s);
    return t.GetTask();
  }
  engine::Task<game::OnlineSessionPtr> JoinSessionByCodeAsync(std::string) override { return Nothing(); }
  // Reports that no session was found, which sends quick play on to CreateSessionAsync.
  engine::Task<game::OnlineSessionPtr> MatchmakeSessionAsync(game::OnlineQuickJoinOptions, game::OnlineSessionOptions) override {
    return Nothing();
  }
  static engine::Task<game::OnlineSessionPtr> Nothing() {
    engine::TaskSource<game::OnlineSessionPtr> t;
    // The failure travels inside the finished task and is not thrown by the call itself, so the
    // caller meets it when it takes the result.
    t.TrySetFailure(std::make_exception_ptr(services::SessionFailure(services::SessionFailureCode::SessionNotFound, "none")));
    return t.GetTask();
  }
};

// Brings up a quick-play host through the controller's normal path, adds a hub, and then times the
// controller's OnFrame alone.
void BM_SessionUpkeepQuickPlayHost(benchmark::State& state) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope(world);
  // The platform and the session service are set through static calls, so both must be in place
  // before QuickPlayAsync asks for them.
  game::OnlineServicesGate::SetPlatform(std::make_shared<SignedIn>());
  game::OnlineSessionServices::Set(std::make_shared<Service>());
  auto network = std::make_shared<netcode::MemoryNetwork>(1);
  engine::Entity& e = world.GetScene().CreateEntity("Network");
  e.Add<netcode::MemoryTransport>().SetNetwork(network);
  auto& manager = e.Add<netcode::NetworkManager>();
  manager.RegisterTemplate("NetworkMatchHub", [](engine::Scene& s, engine::Transform* parent) {
    engine::Entity& h = s.CreateEntity("NetworkMatchHub", parent);
    h.Add<netcode::NetworkObject>();
    h.Add<game::NetworkMatchHub>();
    return &h;
  });
  // The order follows the dependencies: the bootstrap is given the manager, and the controller is
  // given the bootstrap.
  auto& bootstrap = e.AddWith<game::NetworkGameBootstrap>([&](game::NetworkGameBootstrap& b) { b.Configure(&manager); });
  auto& controller =
      e.AddWith<game::OnlineSessionController>([&](game::OnlineSessionController& c) { c.Configure(&bootstrap); });
  engine::Task<bool> quickPlay = controller.QuickPlayAsync();
  // Quick play is asynchronous, so frames have to run for it to make progress: 5 seconds at 1/60 s
  // are about 300 frames.
  app.RunFor(5.0, 1.0 / 60.0);
  engine::Entity* hub = manager.Instantiate("NetworkMatchHub");
  // The order of the checks matters: the value is read only from a finished task, and the hub is
  // spawned only if quick play succeeded and the template produced an entity.
  if (!quickPlay.IsDone() || !quickPlay.Value() || !hub || !hub->Find<netcode::NetworkObject>()->Spawn()) {
    state.SkipWithError("the quick-play host did not come up");
    return;
  }
  app.RunFor(0.2, 1.0 / 60.0);
  // One uncounted call after the hub has had 0.2 s to settle, so that work done only on first
  // sight of the hub falls outside the measurement.
  controller.OnFrame();
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    // No application frame runs inside the loop, so the world's time stands still and this is the
    // steady cost of upkeep with nothing new to report.
    controller.OnFrame();
    // Makes the compiler treat memory as read and written here, so it cannot drop or merge the
    // stores of repeated calls.
    benchmark::ClobberMemory();
  }
  // Taken before the counters are filled in, because adding entries to them allocates too.
  const std::uint64_t allocations = bench::AllocationCount() - before;
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["countdown"] = controller.Countdown().SecondsRemaining();
  // Checks the total and not the average, since a single allocation over many thousands of
  // iterations would be rounded away in the printed figure.
  if (allocations != 0) state.SkipWithError("the upkeep allocated");
}
BENCHMARK(BM_SessionUpkeepQuickPlayHost)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
