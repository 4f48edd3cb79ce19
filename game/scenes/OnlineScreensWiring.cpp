/*
 * Builds the online arena's developer connection panel and room screen, and ties both to the
 * network objects. WireOnlineScreens runs the whole sequence: an event system if the scene lacks
 * one, the session link, the panel, the room screen, and last the direct start's pointer to the
 * panel. Each builder creates its widgets first and adds its HUD component at the end, passing the
 * widgets through Configure. Either builder can also be called alone, as neither relies on the
 * other's result.
 */
#include "game/scenes/OnlineScreensWiring.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/online/NetworkConnectionHud.h"
#include "game/online/OnlineRoomHud.h"
#include "game/online/OnlineSessionControllerLink.h"
#include "game/scenes/NetworkSceneWiring.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"

namespace game {
namespace {

using UI = ProductionUi;

// The room screen draws over the match HUD and the developer panel.
constexpr int RoomCanvasOrder = 40;
// Applies only to the canvas made here when the caller gives none. It must stay below
// RoomCanvasOrder, or the panel would draw over the room screen.
constexpr int HudCanvasOrder = 20;
constexpr engine::Vec2 TopCentre{0.5f, 1.0f};
constexpr engine::Color PanelColor{0.025f, 0.038f, 0.068f, 0.82f};
constexpr engine::Color DevButtonColor{0.18f, 0.55f, 0.32f, 1.0f};

engine::Entity& ScreenCanvasObject(engine::Scene& scene, std::string name, int order) {
  engine::Entity& object = scene.CreateEntity(std::move(name));
  object.AddWith<engine::Canvas>([&](engine::Canvas& c) { c.SetSortingOrder(order); });
  object.Add<engine::UiRaycaster>();
  return object;
}

// With both anchors and the pivot at the top centre, the position is the offset of the rect's top
// edge from the parent's top edge. Negative y goes down: y -36 with height 40 covers 36 to 76
// units below the top.
void PlaceTop(engine::UiRect& rect, engine::Vec2 position, engine::Vec2 size) {
  rect.SetAnchors(TopCentre, TopCentre);
  rect.SetPivot(TopCentre);
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
}

// The panel is created with zero position and size because PlaceTop sets both right after. The
// TextField shares the background's entity, so looking up the field's name finds the component
// itself, with its two labels as children.
engine::TextField& DevField(engine::Entity& panel, std::string name, const char* placeholderText, float y) {
  engine::Image& back = UI::Panel(panel, std::move(name), {}, {}, UI::Surface);
  PlaceTop(back.Rect(), {0.0f, y}, {320.0f, 40.0f});
  engine::Label& text = UI::Label(back.Owner(), "Text", "", {}, {300.0f, 36.0f}, 20.0f);
  engine::Label& placeholder = UI::Label(back.Owner(), "Placeholder", placeholderText, {}, {300.0f, 36.0f}, 20.0f);
  placeholder.SetColor(UI::Muted);
  auto& field = back.Owner().Add<engine::TextField>();
  field.SetTextLabel(&text);
  field.SetPlaceholder(&placeholder);
  return field;
}

// Starts from a plain panel to get DevButtonColor; the same image serves as background and as the
// button's target visual. The caption is stretched over the whole button, so it needs no size of
// its own.
engine::Button& DevButton(engine::Entity& panel, std::string name, const char* caption, float y) {
  engine::Image& image = UI::Panel(panel, std::move(name), {}, {}, DevButtonColor);
  PlaceTop(image.Rect(), {0.0f, y}, {220.0f, 40.0f});
  engine::Button& button = image.Owner().Add<engine::Button>();
  button.SetTargetVisual(&image);
  engine::Label& text = UI::Label(image.Owner(), "Label", caption, {}, {}, 20.0f);
  UI::Stretch(text.Rect());
  text.SetColor(engine::Color::White());
  text.SetBold(true);
  return button;
}

}  // namespace

NetworkConnectionHud& BuildDeveloperPanel(engine::Scene& scene, NetworkGameBootstrap* bootstrap,
                                          engine::Entity* hudCanvas, engine::Entity* hudObject) {
  // With a canvas given, no new one is created and that canvas keeps its own sorting order.
  engine::Entity& canvas = hudCanvas ? *hudCanvas : ScreenCanvasObject(scene, "OnlineHudCanvas", HudCanvasOrder);
  engine::UiRect& safe = UI::Rect(canvas, "DeveloperSafeArea", {}, {});
  UI::Stretch(safe);
  safe.Owner().Add<SafeAreaPanel>();
  // At the left edge, below the HUD's top line and above its bottom row.
  engine::Image& panel = UI::Panel(safe.Owner(), "DeveloperPanel", {}, {}, PanelColor);
  UI::Place(panel.Rect(), {0.0f, 0.5f}, {210.0f, 0.0f}, {360.0f, 470.0f});
  engine::Label& heading = UI::Label(panel.Owner(), "Heading", "DEV • LAN", {}, {}, 18.0f);
  PlaceTop(heading.Rect(), {0.0f, -6.0f}, {320.0f, 26.0f});
  heading.SetColor(UI::Accent);
  heading.SetBold(true);
  engine::TextField& address = DevField(panel.Owner(), "AddressField", "ADDRESS", -36.0f);
  engine::TextField& port = DevField(panel.Owner(), "PortField", "PORT", -84.0f);
  engine::Button& host = DevButton(panel.Owner(), "HostButton", "HOST", -134.0f);
  engine::Button& join = DevButton(panel.Owner(), "JoinButton", "JOIN", -180.0f);
  // Takes the same slot as HOST, at y -134, so it starts inactive; with both shown, one would
  // cover the other.
  engine::Button& disconnect = DevButton(panel.Owner(), "DisconnectButton", "DISCONNECT", -134.0f);
  disconnect.Owner().SetActive(false);
  engine::Label& status = UI::Label(panel.Owner(), "StatusLabel", "", {}, {}, 20.0f);
  PlaceTop(status.Rect(), {0.0f, -226.0f}, {340.0f, 36.0f});
  status.SetColor(engine::Color::White());

  // The object and the canvas are chosen separately: without hudObject the component goes on
  // whichever canvas is in use, given or new.
  engine::Entity& owner = hudObject ? *hudObject : canvas;
  return owner.AddWith<NetworkConnectionHud>([&](NetworkConnectionHud& hud) {
    hud.Configure(bootstrap, &address, &port, &status, &host, &join, &disconnect, nullptr, nullptr, nullptr);
  });
}

namespace {

// Each room label starts empty at the same position and size, and the buttons below also get no
// position. They stay stacked on one another until the room screen lays them out.
engine::Label& RoomLabel(engine::Entity& root, std::string name) {
  return UI::Label(root, std::move(name), "", {}, {400.0f, 60.0f}, 28.0f);
}

}  // namespace

OnlineRoomHud& BuildRoomScreen(engine::Scene& scene, OnlineSessionView* session, NetworkGameBootstrap* bootstrap) {
  engine::Entity& canvas = ScreenCanvasObject(scene, "RoomCanvas", RoomCanvasOrder);
  engine::Image& root = UI::Panel(canvas, "RoomPanel", {}, {1200.0f, 860.0f}, UI::Background);
  engine::Label& title = RoomLabel(root.Owner(), "Title");
  title.SetColor(UI::Accent);
  title.SetBold(true);
  engine::Label& code = RoomLabel(root.Owner(), "RoomCode");
  code.SetBold(true);
  engine::Label& count = RoomLabel(root.Owner(), "PlayerCount");
  count.SetColor(UI::Accent);
  engine::Label& roster = RoomLabel(root.Owner(), "Roster");
  engine::Label& status = RoomLabel(root.Owner(), "Status");
  engine::Label& waiting = RoomLabel(root.Owner(), "Waiting");
  waiting.SetColor(UI::Muted);
  engine::Button& start = UI::Button(root.Owner(), "StartMatchButton", "START MATCH", {}, {440.0f, 85.0f}, {}, true);
  engine::Button& leave = UI::Button(root.Owner(), "LeaveButton", "LEAVE ROOM", {}, {330.0f, 85.0f});
  engine::Button& copy = UI::Button(root.Owner(), "CopyCodeButton", "COPY CODE", {}, {300.0f, 65.0f});
  engine::Button& back = UI::Button(root.Owner(), "ReturnToMenuButton", "MAIN MENU", {}, {330.0f, 85.0f});
  back.Owner().SetActive(false);
  // The component is added to the canvas and not to this root, so hiding the root does not switch
  // off the object that has to show it again.
  root.Owner().SetActive(false);
  return canvas.AddWith<OnlineRoomHud>([&](OnlineRoomHud& hud) {
    hud.Configure(session, bootstrap, &root.Owner(), &title, &code, &count, &roster, &status, &start, &leave, &copy,
                  &back, &waiting);
  });
}

OnlineScreens WireOnlineScreens(engine::Scene& scene, const NetworkPrototypeArenaScene::Objects& objects) {
  OnlineScreens screens;
  if (!scene.FindFirst<engine::UiEventSystem>(true)) scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  // An existing link on the network object is reused, so no second one is added. Without a network
  // object the session is null, and the room screen is still built with that null.
  OnlineSessionView* session = objects.network ? &objects.network->FindOrAdd<OnlineSessionControllerLink>() : nullptr;
  screens.panel = &BuildDeveloperPanel(scene, objects.bootstrap, objects.onlineHudCanvas, objects.onlineHud);
  screens.room = &BuildRoomScreen(scene, session, objects.bootstrap);
  if (objects.network) {
    // Has to follow BuildDeveloperPanel, as screens.panel is null until then. A network object
    // without a NetworkDirectStart needs no hook.
    if (NetworkDirectStart* start = objects.network->Find<NetworkDirectStart>()) start->panel = screens.panel;
  }
  return screens;
}

}  // namespace game
