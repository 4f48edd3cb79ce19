/*
 * Supplies the spawn points and look of the platform that does not collapse, either read from JSON
 * or built from constants, and tests the spawn points. FromJson reports reading errors only;
 * Validate is a separate call that judges where the points stand. Spawn and Validate both pick
 * their list through SpawnSet, so they agree on which points belong to a player count.
 */
#include "game/arena/FixedArenaDefinition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonReader.h"
#include "game/arena/ArenaLayoutValidator.h"
#include "game/contracts/GameRules.h"

namespace game {
namespace {

// A function-local static, so the returned reference stays valid and all definitions without a
// theme share one object.
const VoidThemeDefinition& DefaultTheme() {
  static const VoidThemeDefinition theme{};  // immutable
  return theme;
}

// Tests the first `count` points only. The pairwise loop looks back at earlier points, so each
// pair is measured once, height included.
bool SetStandsOnPlatform(const std::vector<engine::Vec3>& set, int count) {
  if (static_cast<int>(set.size()) < count) return false;
  const float limit = GameRules::ArenaExtent - 1.0f;
  for (int k = 0; k < count; ++k) {
    const engine::Vec3& p = set[static_cast<std::size_t>(k)];
    if (!engine::IsFinite(p) || p.y < 0.5f || std::max(std::fabs(p.x), std::fabs(p.z)) > limit) return false;
    for (int j = 0; j < k; ++j) {
      if (glm::length(p - set[static_cast<std::size_t>(j)]) < ArenaLayoutValidator::MinimumSpawnSpacing) return false;
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<FixedArenaDefinition> FixedArenaDefinition::FromJson(const nlohmann::json& doc, std::string& error) {
  engine::JsonReader reader(doc, "fixed arena");
  auto def = std::make_shared<FixedArenaDefinition>();
  reader.Text("displayName", def->displayName);
  VoidThemeDefinition::Read(reader, "voidTheme", def->voidTheme);
  reader.Text("visual", def->visual);
  reader.Vec3List("twoPlayerSpawns", def->twoPlayerSpawns);
  reader.Vec3List("threePlayerSpawns", def->threePlayerSpawns);
  reader.Vec3List("fourPlayerSpawns", def->fourPlayerSpawns);
  // Field results are not tested one by one; Finish decides whether the definition is handed out
  // or dropped.
  return reader.Finish(error) ? def : nullptr;
}

std::shared_ptr<const FixedArenaDefinition> FixedArenaDefinition::BuiltIn() {
  auto def = std::make_shared<FixedArenaDefinition>();
  def->twoPlayerSpawns = {{-6.0f, 1.2f, -6.0f}, {6.0f, 1.2f, 6.0f}};
  // The third point is about 14.3 from each of the others, well over the required 6.
  def->threePlayerSpawns = {{-6.0f, 1.2f, -6.0f}, {6.0f, 1.2f, -6.0f}, {0.0f, 1.2f, 7.0f}};
  def->fourPlayerSpawns = {{-6.0f, 1.2f, -6.0f}, {6.0f, 1.2f, -6.0f}, {-6.0f, 1.2f, 6.0f}, {6.0f, 1.2f, 6.0f}};
  return def;
}

const VoidThemeDefinition& FixedArenaDefinition::ThemeDefinition() const { return voidTheme ? *voidTheme : DefaultTheme(); }

const std::vector<engine::Vec3>& FixedArenaDefinition::SpawnSet(int count) const {
  if (count == 2) return twoPlayerSpawns;
  if (count == 3) return threePlayerSpawns;
  return fourPlayerSpawns;
}

std::optional<engine::Vec3> FixedArenaDefinition::Spawn(int count, int index) const {
  const auto& set = SpawnSet(count);
  // Bounded by the set's own size, not by `count`: index 2 for two players yields a point if that
  // set lists a third.
  if (index < 0 || index >= static_cast<int>(set.size())) return std::nullopt;
  return set[static_cast<std::size_t>(index)];
}

bool FixedArenaDefinition::Validate(std::string& error) const {
  for (int count = 2; count <= 4; ++count) {
    if (!SetStandsOnPlatform(SpawnSet(count), count)) {
      error = ArenaLayoutValidator::InvalidConfigurationMessage;
      return false;
    }
  }
  error.clear();
  return true;
}

}  // namespace game
