/*
 * Builds the online match's HUD, menu and debug overlay from code and connects them to the
 * bootstrap. One canvas holds two branches: the stretched HUD object, and a separately sorted
 * layer with the MENU button, the match menu and the settings panel. The widgets are made first,
 * then the menu controller receives pointers to them and is configured. The names used here form
 * the paths listed in OnlineHudPaths, so renaming a widget means changing its path as well.
 */
#include "game/scenes/OnlineHudWiring.h"

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/OnlineHudReads.h"
#include "game/scenes/MatchHudView.h"
#include "game/ui/NetworkCombatHud.h"
#include "game/ui/NetworkDebugOverlay.h"
#include "game/ui/NetworkMatchPauseController.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"
#include "game/ui/SettingsPanelBuilder.h"
#include "game/ui/SettingsPanelController.h"

namespace game {
namespace {

constexpr engine::Color Scrim{0.012f, 0.02f, 0.04f, 0.78f};
// How far, in canvas units, the backdrop extends beyond the menu panel on each side.
constexpr float BackdropBleed = 600.0f;

// A stretched layer drawn and hit-tested at `order`.
engine::Entity& Layer(engine::Entity& parent, const char* name, int order) {
  engine::UiRect& layer = ProductionUi::Rect(parent, name, {}, {});
  ProductionUi::Stretch(layer);
  auto& canvas = layer.Owner().Add<engine::Canvas>();
  // Without the override, the nested canvas would not use its own order against the HUD's panels.
  canvas.SetOverrideSorting(true);
  canvas.SetSortingOrder(order);
  layer.Owner().Add<engine::UiRaycaster>();
  return layer.Owner();
}

// Stretches over the parent first; SafeAreaPanel then has charge of the rectangle. The shared name
// is part of the widget paths.
engine::Entity& SafeArea(engine::Entity& parent) {
  engine::UiRect& safe = ProductionUi::Rect(parent, std::string(ProductionUi::SafeAreaName), {}, {});
  ProductionUi::Stretch(safe);
  safe.Owner().Add<SafeAreaPanel>();
  return safe.Owner();
}

}  // namespace

OnlineHudObjects WireOnlineHud(engine::Scene& scene, engine::Entity& network, NetworkGameBootstrap* bootstrap) {
  OnlineHudObjects objects;
  // Reuses the scene's event system if there is one, so that wiring the HUD adds no second one.
  if (!scene.FindFirst<engine::UiEventSystem>()) scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  engine::Entity& canvas = scene.CreateEntity(OnlineHudPaths::Canvas);
  canvas.Add<engine::Canvas>();
  canvas.Add<engine::UiRaycaster>();
  objects.canvas = &canvas;

  engine::UiRect& hudObject = ProductionUi::Rect(canvas, "OnlineHud", {}, {});
  ProductionUi::Stretch(hudObject);
  objects.hud = &hudObject.Owner().AddWith<NetworkCombatHud>([&](NetworkCombatHud& hud) {
    // A null bootstrap is allowed: the HUD, and the menu below, are still built, with their stop
    // reference left unset.
    if (bootstrap) hud.bootstrap = engine::MakeRef<INetworkBootstrapStop>(bootstrap);
  });

  // MENU over the HUD's panels; the menu over MENU; the settings over the menu.
  engine::Entity& menuLayer = Layer(canvas, "MenuLayer", MatchHudView::PauseOrder);
  engine::Entity& safe = SafeArea(menuLayer);
  engine::Button& menuButton =
      ProductionUi::Button(safe, "MenuButton", NetworkMatchPauseController::MenuLabel, {}, {140.0f, 72.0f});
  engine::Image& panel = ProductionUi::Panel(safe, "MatchMenu", {}, {}, ProductionUi::Background);
  ProductionUi::Stretch(panel.Rect());
  // The backdrop reaches past the safe area, over the notch and the bars.
  engine::Image& backdrop = ProductionUi::Panel(panel.Owner(), "Backdrop", {}, {}, Scrim);
  // Anchored to the panel's corners and then pushed out by the bleed on all four sides: over a
  // 1920 by 1080 panel it measures 3120 by 2280.
  backdrop.Rect().SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  backdrop.Rect().SetOffsetMin({-BackdropBleed, -BackdropBleed});
  backdrop.Rect().SetOffsetMax({BackdropBleed, BackdropBleed});
  engine::Label& title = ProductionUi::Label(panel.Owner(), "Title", "", {0.0f, 220.0f}, {800.0f, 140.0f}, 36.0f);
  title.SetBold(true);
  title.SetColor(ProductionUi::Accent);
  // The three buttons are 96 high with centres 120 apart (50, -70, -190), which leaves gaps of 24.
  // Another button in the column would go at -310.
  engine::Button& resume = ProductionUi::Button(panel.Owner(), "ResumeButton", "RESUME", {0.0f, 50.0f}, {480.0f, 96.0f});
  engine::Button& settings =
      ProductionUi::Button(panel.Owner(), "SettingsButton", "SETTINGS", {0.0f, -70.0f}, {480.0f, 96.0f});
  engine::Button& leave =
      ProductionUi::Button(panel.Owner(), "LeaveButton", "LEAVE MATCH", {0.0f, -190.0f}, {480.0f, 96.0f});
  // Built under the safe area as a sibling of the match menu, not inside it, so deactivating the
  // menu panel does not take the settings with it. Its own sorting order puts it above the menu.
  SettingsPanelController& settingsPanel =
      SettingsPanelBuilder::Build(safe, SettingsPanelOptions{.sortingOrder = MatchHudView::SettingsOrder});

  // The controller sits on the canvas rather than in the panel it is given, so it stays active
  // when that panel is not. The fields are set while it is being added, and Configure then gets
  // the same widgets again; the session controller and bootstrap are passed back from the
  // component's own fields so that the call keeps them.
  objects.menu = &canvas.AddWith<NetworkMatchPauseController>([&](NetworkMatchPauseController& menu) {
    menu.pauseButton = &menuButton;
    menu.pausePanel = &panel.Owner();
    menu.resumeButton = &resume;
    menu.settingsButton = &settings;
    menu.leaveMatchButton = &leave;
    menu.settingsPanel = &settingsPanel;
    if (bootstrap) menu.bootstrap = engine::MakeRef<INetworkBootstrapStop>(bootstrap);
  });
  // Configure builds the leave confirmation now, so the scene holds it from the start.
  objects.menu->Configure(&menuButton, &panel.Owner(), &resume, &settings, &leave, &settingsPanel,
                          objects.menu->sessionController, objects.menu->bootstrap);

  // Takes the view already on the network entity if earlier wiring added one, so the overlay and
  // that wiring read the same component.
  auto& bootstrapView = network.FindOrAdd<NetworkBootstrapView>();
  // Lives on the network entity, not on the canvas, so hiding the HUD canvas does not deactivate
  // it.
  objects.overlay = &network.AddWith<NetworkDebugOverlay>(
      [&](NetworkDebugOverlay& overlay) { overlay.Configure(engine::MakeRef<IOnlineBootstrapView>(&bootstrapView)); });
  return objects;
}

}  // namespace game
