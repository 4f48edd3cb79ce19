#pragma once
// The online match menu. Until it is built here this holds only the read the networked
// participant's input gate needs: whether an open menu holds the local player's input back.
namespace game {

class NetworkMatchPauseController {
 public:
  // True while the loaded scene's menu exists and is open.
  static bool BlocksLocalInput();
};

}  // namespace game
