// The room screen's refresh, headless, in the real "NetworkPrototypeArena" at 1280×720 with a
// session in a private room standing in for the controller: an iteration is one refresh with
// nothing changed, so the time per iteration is the time per refresh (goal: under 0.1 ms). Counter:
// the texts it set (must be 0: an unchanged screen does no glyph work).
#include <benchmark/benchmark.h>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/online/OnlineRoomHud.h"
#include "game/online/OnlineSessionView.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"

namespace {

class StillSession final : public game::OnlineSessionView {
 public:
  bool Present() const override { return true; }
  game::OnlineMenuState State() const override { return game::OnlineMenuState::InRoom; }
  bool IsQuickPlay() const override { return false; }
  bool HasSession() const override { return true; }
  std::string SessionCode() const override { return "K7Q2XM"; }
  bool IsSessionHost() const override { return false; }
  std::optional<std::int32_t> SessionPlayerCount() const override { return 2; }
  std::optional<std::string> SessionProperty(std::string_view key) const override {
    if (key == "map") return std::string("0");
    return std::nullopt;
  }
  std::string UserMessage() const override { return {}; }
  bool QuickPlayAdmissionClosed() const override { return false; }
  bool CanRetryRequest() const override { return false; }
  bool IsHandlingHostLoss() const override { return false; }
  bool TookRelayIntent() const override { return true; }
  void RetryLastRequest() override {}
  void RequestLeave() override {}
  void ReturnToMenuAfterHostLoss() override {}
  engine::Event<>* StateChanged() override { return &changed; }
  engine::Event<> changed;
};

void RoomScreenRefresh(benchmark::State& state) {
  engine::World world(engine::WorldOptions{.resourcesDir = ORVELLE_RESOURCES_DIR, .logEcho = false});
  engine::World::Scope scope(world);
  engine::Application app(world);
  world.Slot<engine::Screen>().SetSize(1280, 720);
  game::NetworkPrototypeArenaScene::Register(world.Scenes(), {.view = false});
  if (!world.Scenes().Load(game::NetworkPrototypeArenaScene::Name)) {
    state.SkipWithError("no arena");
    return;
  }
  engine::Scene& scene = world.GetScene();
  scene.FindFirst<game::NetworkGameBootstrap>()->Owner().Add<StillSession>();
  for (int i = 0; i < 30; ++i) app.Frame(1.0 / 60.0);
  game::OnlineRoomHud* room = scene.FindFirst<game::OnlineRoomHud>();
  if (!room) {
    state.SkipWithError("no room screen");
    return;
  }
  const std::uint64_t before = room->TextChanges();
  for (auto _ : state) room->Refresh();
  state.counters["texts_set"] = static_cast<double>(room->TextChanges() - before);
}
BENCHMARK(RoomScreenRefresh);

}  // namespace

BENCHMARK_MAIN();
