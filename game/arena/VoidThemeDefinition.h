#pragma once
// Authored look and sound of one kind of Void (resource "Arenas/Themes/<Name>"). Read by the
// arena view and the status displays; gameplay only reads `theme`.
//
// JSON: { "theme": "Lava", "stoneTint": [r,g,b,a], "warningColor": [...], "exposureColor": [...],
//         "backgroundMaterial": "", "ambientVisual": "", "collapseWarning": "",
//         "collapseOccurred": "", "recovery": "" }
// Every field is optional; the names of materials, templates and clips are resource names, empty
// for none.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include <glm/glm.hpp>

#include "game/arena/VoidTheme.h"

namespace engine {
class JsonReader;
}

namespace game {

struct VoidThemeDefinition {
  VoidTheme theme = VoidTheme::Orvelle;
  glm::vec4 stoneTint{1.0f, 1.0f, 1.0f, 1.0f};        // tint of the safe ground
  glm::vec4 warningColor{1.0f, 0.45f, 0.12f, 1.0f};   // a warned region and its banner
  glm::vec4 exposureColor{0.7f, 0.45f, 1.0f, 1.0f};   // the Void-exposure warning
  std::string backgroundMaterial;                     // sky while the arena is shown
  std::string ambientVisual;                          // decoration placed with the arena
  std::string collapseWarning;                        // played when a warning starts
  std::string collapseOccurred;                       // played when a region collapses
  std::string recovery;                               // played on return to safe ground

  // Null with `error` set when a field has the wrong shape or the theme name is unknown.
  static std::shared_ptr<VoidThemeDefinition> FromJson(const nlohmann::json& doc, std::string& error);
  // The field `key` of an arena: a resource name of a theme (loaded through the current world's
  // resources) or an inline theme object. Absent leaves `out` as it is; a bad one is refused
  // through `reader`.
  static void Read(engine::JsonReader& reader, const char* key, std::shared_ptr<const VoidThemeDefinition>& out);
};

}  // namespace game
