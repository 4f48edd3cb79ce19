/*
 * Maps a void theme to a fixed opaque colour through one switch, so a theme without its own case
 * gets the default colour.
 */
#include "game/presentation/PresentationProfile.h"

namespace game {

engine::Color PresentationProfile::VoidColor(VoidTheme theme) {
  switch (theme) {
    case VoidTheme::Lava: return {1.0f, 0.3f, 0.055f, 1.0f};
    case VoidTheme::Poison: return {0.5f, 0.85f, 0.18f, 1.0f};
    case VoidTheme::Vacuum: return {0.45f, 0.7f, 0.95f, 1.0f};
    case VoidTheme::Storm: return {0.8f, 0.85f, 1.0f, 1.0f};
    default: return {0.75f, 0.35f, 1.0f, 1.0f};
  }
}

}  // namespace game
