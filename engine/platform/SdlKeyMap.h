#pragma once
// SDL's physical key codes to ours; keys we do not name map to Key::None.
#include <SDL2/SDL_scancode.h>

#include "engine/input/Key.h"

namespace engine {

Key KeyFromScancode(SDL_Scancode scancode);

}  // namespace engine
