/*
 * Builds a theme from JSON and resolves an arena's theme field to one. Read sends an inline object
 * through FromJson and a name through the current world's resources, and either result lands in
 * the same pointer. An error inside an inline theme is folded into the outer reader's message for
 * that field.
 */
#include "game/arena/VoidThemeDefinition.h"

#include "engine/core/JsonReader.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace game {

std::shared_ptr<VoidThemeDefinition> VoidThemeDefinition::FromJson(const nlohmann::json& doc, std::string& error) {
  engine::JsonReader reader(doc, "void theme");
  auto def = std::make_shared<VoidThemeDefinition>();
  // Starting from the default's name lets an absent field parse back to Orvelle instead of failing
  // as an unknown name.
  std::string themeName = ToString(def->theme);
  reader.Text("theme", themeName);
  reader.Color("stoneTint", def->stoneTint);
  reader.Color("warningColor", def->warningColor);
  reader.Color("exposureColor", def->exposureColor);
  reader.Text("backgroundMaterial", def->backgroundMaterial);
  reader.Text("ambientVisual", def->ambientVisual);
  reader.Text("collapseWarning", def->collapseWarning);
  reader.Text("collapseOccurred", def->collapseOccurred);
  reader.Text("recovery", def->recovery);
  // The name is looked up only once all fields have read well, so a badly shaped field does not
  // also draw a complaint about the theme.
  if (reader.Ok()) {
    if (const auto theme = TryParseVoidTheme(themeName)) {
      def->theme = *theme;
    } else {
      reader.FailField("theme", "has the unknown value " + engine::JsonReader::Quote(themeName));
    }
  }
  return reader.Finish(error) ? def : nullptr;
}

void VoidThemeDefinition::Read(engine::JsonReader& reader, const char* key,
                               std::shared_ptr<const VoidThemeDefinition>& out) {
  const nlohmann::json* raw = reader.Raw(key);
  if (!raw) return;
  std::string error;
  if (raw->is_object()) {
    auto theme = FromJson(*raw, error);
    if (!theme) return reader.FailField(key, "is invalid: " + error);
    // Assigned only on success; every refusal leaves the caller's earlier theme in place.
    out = std::move(theme);
    return;
  }
  if (!raw->is_string()) return reader.FailField(key, "must be a resource name or a theme object");
  const std::string name = raw->get<std::string>();
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) return reader.FailField(key, engine::JsonReader::Quote(name) + " needs a running world to load");
  auto theme = world->GetResources().Load<VoidThemeDefinition>(name);
  if (!theme) return reader.FailField(key, engine::JsonReader::Quote(name) + " could not be loaded");
  out = std::move(theme);
}

}  // namespace game
