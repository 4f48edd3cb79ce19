#pragma once
// The private-room panel of "MainMenu" as the scene file holds it, under "SafeArea":
// "OnlineMenu" (the OnlineMenuController) with its root "PrivateRoomPanel" holding the "Title",
// the home page (create, join, back), the join page (the room-code field, confirm, back), the
// status line, and the retry and quick-play buttons the panel hides. The panel styles and
// places its buttons itself when the menu starts.
#include <string_view>

#include "engine/core/Object.h"

namespace engine {
class Entity;
}

namespace game {

class IOnlineMenuPanel;

struct OnlineMenuPanelBuilder {
  static constexpr std::string_view RootPath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel";
  static constexpr std::string_view CreatePath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/HomePage/CreateRoomButton";
  static constexpr std::string_view JoinPath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/HomePage/JoinRoomButton";
  static constexpr std::string_view BackPath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/HomePage/BackButton";
  static constexpr std::string_view CodePath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/JoinPage/RoomCodeField";
  static constexpr std::string_view ConfirmPath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/JoinPage/JoinConfirmButton";
  static constexpr std::string_view JoinBackPath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/JoinPage/JoinBackButton";
  static constexpr std::string_view StatusPath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/StatusLabel";
  static constexpr std::string_view HomePagePath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/HomePage";
  static constexpr std::string_view JoinPagePath = "Canvas/SafeArea/OnlineMenu/PrivateRoomPanel/JoinPage";

  static engine::Ref<IOnlineMenuPanel> Build(engine::Entity& safeArea);
};

}  // namespace game
