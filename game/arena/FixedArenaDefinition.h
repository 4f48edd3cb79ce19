#pragma once
// The fixed platform of SuddenSkorrun as authored: its name and look and where wizards start. It
// has no arena id (snapshots of the fixed platform are all zero) and never collapses; its
// half-width is the rule set's GameRules::ArenaExtent.
//
// JSON (resource "Arenas/<Name>", named by the catalog's "fixedArena"):
//   { "displayName": "Convergence", "voidTheme": "Arenas/Themes/Orvelle" | {...}, "visual": "",
//     "twoPlayerSpawns": [[x, y, z], ...], "threePlayerSpawns": [...], "fourPlayerSpawns": [...] }
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/arena/VoidThemeDefinition.h"

namespace game {

class FixedArenaDefinition {
 public:
  std::string displayName = "Convergence";
  std::shared_ptr<const VoidThemeDefinition> voidTheme;  // none reads as the default theme
  std::string visual;
  std::vector<engine::Vec3> twoPlayerSpawns;
  std::vector<engine::Vec3> threePlayerSpawns;
  std::vector<engine::Vec3> fourPlayerSpawns;

  static std::shared_ptr<FixedArenaDefinition> FromJson(const nlohmann::json& doc, std::string& error);
  // The platform used when the catalog names none: wizards on the diagonals, 6 from the axes.
  static std::shared_ptr<const FixedArenaDefinition> BuiltIn();

  const VoidThemeDefinition& ThemeDefinition() const;
  // Two for 2, three for 3, four for any other count.
  const std::vector<engine::Vec3>& SpawnSet(int count) const;
  std::optional<engine::Vec3> Spawn(int count, int index) const;

  // Every set holds at least its player count of finite points standing on the platform
  // (height at least 0.5, at least 1 inside the edge) and at least 6 apart. On failure `error`
  // is "Invalid arena/layout configuration".
  bool Validate(std::string& error) const;
};

}  // namespace game
