#pragma once
// Presentation tables shared by the views. (Only the void-theme colours so far.)
#include "engine/render/Color.h"
#include "game/arena/VoidTheme.h"

namespace game {

class PresentationProfile {
 public:
  // The colour of a theme's Void (runes, collapse marks); the Orvelle lilac for unknown values.
  static engine::Color VoidColor(VoidTheme theme);
};

}  // namespace game
