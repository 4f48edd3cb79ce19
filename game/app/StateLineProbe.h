#pragma once
// What a scripted copy prints on standard output: the state line (game/online/OnlineStateLine.h)
// of the world as the player sees it, once per change. Emit() may be called as often as wanted
// (each frame start, and at each session state change within a frame); it prints only when
// the line differs from the last one printed.
#include <cstdio>
#include <string>

#include "game/online/OnlineStateLine.h"

namespace engine {
class World;
}

namespace game {

// The line for the world's active scene: the menu screen, the session controller, the room
// screen, the match hub and the shown usable buttons.
OnlineStateLine CollectStateLine(engine::World& world);

class StateLineProbe {
 public:
  explicit StateLineProbe(std::FILE* out = stdout) : out_(out) {}
  void Emit(engine::World& world);
  const std::string& Last() const { return last_; }

 private:
  std::FILE* out_;
  std::string last_;
};

}  // namespace game
