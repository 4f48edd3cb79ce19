#include "tests/scenes/OnlineRoomTestSupport.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/ui/UiEventSystem.h"
#include "game/online/NetworkConnectionHud.h"
#include "game/online/OnlineRoomHud.h"
#include "game/online/OnlineSessionController.h"
#include "game/online/OnlineSessionControllerLink.h"
#include "game/scenes/OnlineScreensWiring.h"

namespace roomtest {

namespace {
const std::string RoomRoot = std::string(game::OnlineScreens::RoomRootPath) + "/";
}

std::string Device::Text(std::string_view child) {
  auto scope = game.Enter();
  return driver->Text(RoomRoot + std::string(child));
}

bool Device::Shown(std::string_view child) {
  auto scope = game.Enter();
  return driver->IsShown(RoomRoot + std::string(child));
}

bool Device::Interactable(std::string_view child) {
  auto scope = game.Enter();
  return driver->IsInteractable(RoomRoot + std::string(child));
}

void RemoveRealSession(engine::Scene& scene) {
  for (auto* link : scene.FindAll<game::OnlineSessionControllerLink>(true)) scene.Destroy(*link);
  for (auto* controller : scene.FindAll<game::OnlineSessionController>(true)) scene.Destroy(*controller);
}

Room::Room() { net.resourcesDir = ORVELLE_TEST_RESOURCES_DIR; }

Device& Room::Add(const std::string& name, DeviceOptions options) {
  auto device = std::make_unique<Device>();
  device->game = nettest::AddGamePeer(net, name, {.director = options.director});
  auto scope = device->game.Enter();
  engine::World& world = *device->game.peer->world;
  world.Slot<engine::Screen>().SetSize(1280, 720);
  engine::Scene& scene = world.GetScene();
  scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  engine::Entity& network = device->game.bootstrap->Owner();
  if (options.director) {
    // The harness's peer carries the placeholder director; the stand-in replaces it.
    if (auto* placeholder = network.Find<game::NetworkMatchDirector>()) scene.Destroy(*placeholder);
    device->director = &network.Add<FakeDirector>();
  }
  if (options.session) device->session = &network.Add<FakeSession>();
  if (options.panel) device->panel = &game::BuildDeveloperPanel(scene, device->game.bootstrap.Get());
  device->room = &game::BuildRoomScreen(scene, device->session.Get(), device->game.bootstrap.Get());
  device->driver = std::make_unique<testsupport::UiDriver>(*device->game.peer->app);
  // The move empties the local pointer, so the result comes from the vector. Devices sit behind
  // unique_ptr, so references returned earlier stay valid as the vector grows.
  devices.push_back(std::move(device));
  return *devices.back();
}

// Needs the host and at least this many clients added before the call; client i is devices[i + 1].
// It stops with false at the first peer that fails to start.
bool Room::Start(std::size_t clients) {
  {
    auto scope = Host().game.Enter();
    if (!Host().game.B().StartHost()) return false;
  }
  if (!nettest::SpawnHub(Host().game)) return false;
  for (std::size_t i = 0; i < clients; ++i) {
    auto scope = Client(i).game.Enter();
    if (!Client(i).game.B().StartClient()) return false;
  }
  return net.RunUntil(
      [&] {
        // Each client must have its own copy of the hub. With zero clients the condition holds at
        // once.
        for (std::size_t i = 0; i < clients; ++i) {
          if (!nettest::HubOf(Client(i).game)) return false;
        }
        return true;
      },
      5.0);
}

}  // namespace roomtest
