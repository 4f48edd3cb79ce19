#pragma once
// Presentation tables shared by every combat look: the colour of each spell (opaque), lilac for
// None and for any value the table does not know.
#include "engine/render/Color.h"
#include "game/spells/SpellEnums.h"

namespace game {

class PresentationProfile {
 public:
  static engine::Color SpellColor(SpellId spell);
};

}  // namespace game
