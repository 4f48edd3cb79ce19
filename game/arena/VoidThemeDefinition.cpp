#include "game/arena/VoidThemeDefinition.h"

#include "game/arena/ArenaJson.h"

namespace game {

std::shared_ptr<VoidThemeDefinition> VoidThemeDefinition::FromJson(const nlohmann::json& doc, std::string& error) {
  using namespace arena_json;
  if (!RequireObject(doc, "a void theme", error)) return nullptr;
  if (!OnlyKeys(doc,
                {"theme", "stoneTint", "warningColor", "exposureColor", "backgroundMaterial", "ambientVisual",
                 "collapseWarning", "collapseOccurred", "recovery"},
                error)) {
    return nullptr;
  }
  auto def = std::make_shared<VoidThemeDefinition>();
  std::string themeName = ToString(def->theme);
  const bool ok = ReadString(doc, "theme", themeName, error) && ReadColor(doc, "stoneTint", def->stoneTint, error) &&
                  ReadColor(doc, "warningColor", def->warningColor, error) &&
                  ReadColor(doc, "exposureColor", def->exposureColor, error) &&
                  ReadString(doc, "backgroundMaterial", def->backgroundMaterial, error) &&
                  ReadString(doc, "ambientVisual", def->ambientVisual, error) &&
                  ReadString(doc, "collapseWarning", def->collapseWarning, error) &&
                  ReadString(doc, "collapseOccurred", def->collapseOccurred, error) &&
                  ReadString(doc, "recovery", def->recovery, error);
  if (!ok) return nullptr;
  const auto theme = TryParseVoidTheme(themeName);
  if (!theme) {
    error = "unknown void theme \"" + themeName + "\"";
    return nullptr;
  }
  def->theme = *theme;
  return def;
}

}  // namespace game
