/*
 * Builds the private-room menu panel in code and hands its parts to one controller. Build lays out
 * a holder, a root page under it and two pages inside the root; the title, the status line and two
 * more buttons sit directly on the root, so switching pages leaves them alone. The controller goes
 * on the holder last, because Configure takes pointers to the finished widgets. The caller gets
 * back only the IOnlineMenuPanel interface.
 */
#include "game/scenes/OnlineMenuPanelBuilder.h"

#include "engine/core/Entity.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiRect.h"
#include "game/online/OnlineMenuController.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

using UI = ProductionUi;

constexpr engine::Vec2 WideButton{600.0f, 95.0f};

engine::UiRect& Page(engine::Entity& parent, std::string name) {
  engine::UiRect& page = UI::Rect(parent, std::move(name), {}, {});
  UI::Stretch(page);
  return page;
}

// The TextField goes on the background panel's own entity, so the object named "RoomCodeField" is
// the one that carries it. Both labels are its children and must exist before the field is pointed
// at them.
engine::TextField& CodeField(engine::Entity& page) {
  engine::Image& back = UI::Panel(page, "RoomCodeField", {0.0f, 90.0f}, {600.0f, 110.0f}, UI::Surface);
  engine::Label& text = UI::Label(back.Owner(), "Text", "", {}, {560.0f, 90.0f}, 40.0f);
  text.SetBold(true);
  engine::Label& placeholder = UI::Label(back.Owner(), "Placeholder", "ROOM CODE", {}, {560.0f, 90.0f}, 40.0f);
  placeholder.SetColor(UI::Muted);
  auto& field = back.Owner().Add<engine::TextField>();
  field.SetTextLabel(&text);
  field.SetPlaceholder(&placeholder);
  return field;
}

}  // namespace

engine::Ref<IOnlineMenuPanel> OnlineMenuPanelBuilder::Build(engine::Entity& safeArea) {
  engine::UiRect& holder = UI::Rect(safeArea, "OnlineMenu", {}, {});
  UI::Stretch(holder);
  engine::UiRect& root = Page(holder.Owner(), "PrivateRoomPanel");
  engine::Label& title = UI::Label(root.Owner(), "Title", "PRIVATE ROOM", {0.0f, 320.0f}, {1000.0f, 85.0f}, 52.0f);
  title.SetBold(true);

  engine::UiRect& home = Page(root.Owner(), "HomePage");
  engine::Button& create = UI::Button(home.Owner(), "CreateRoomButton", "CREATE ROOM", {0.0f, 100.0f}, WideButton);
  engine::Button& join = UI::Button(home.Owner(), "JoinRoomButton", "JOIN ROOM", {0.0f, -30.0f}, WideButton);
  engine::Button& back = UI::Button(home.Owner(), "BackButton", "BACK", {0.0f, -240.0f}, WideButton);

  engine::UiRect& joinPage = Page(root.Owner(), "JoinPage");
  engine::TextField& code = CodeField(joinPage.Owner());
  engine::Button& confirm = UI::Button(joinPage.Owner(), "JoinConfirmButton", "JOIN", {0.0f, -50.0f}, WideButton);
  engine::Button& joinBack = UI::Button(joinPage.Owner(), "JoinBackButton", "BACK", {0.0f, -240.0f}, WideButton);
  // The home page stays active, so showing the root for the first time reveals that page alone.
  joinPage.Owner().SetActive(false);

  engine::Label& status = UI::Label(root.Owner(), "StatusLabel", "", {0.0f, 215.0f}, {1000.0f, 70.0f}, 26.0f);
  status.SetColor(UI::Muted);
  engine::Button& retry = UI::Button(root.Owner(), "RetryButton", "RETRY", {0.0f, -135.0f}, WideButton);
  engine::Button& quick = UI::Button(root.Owner(), "QuickPlayButton", "QUICK PLAY", {0.0f, -135.0f}, WideButton);
  // Only the root is switched off. The holder stays as it is, since it carries the controller that
  // has to bring the root back.
  root.Owner().SetActive(false);

  // The main menu builds its own screens and hides them itself: no separate root to hide here.
  auto& panel = holder.Owner().AddWith<OnlineMenuController>([&](OnlineMenuController& c) {
    c.Configure(&root.Owner(), &home.Owner(), &joinPage.Owner(), &status, &create, &join, &back, &retry, &code,
                &confirm, &joinBack, nullptr, &quick);
  });
  return engine::RefTo<IOnlineMenuPanel>(&panel);
}

}  // namespace game
