/*
 * Turns catalog JSON into a list of playable arenas, finds or draws arenas from it, and checks
 * received snapshots against it. FromJson sends each entry through LoadEntry, a duplicate-id test
 * and IsPlayable, so what reaches the constructor has already passed validation. Load fetches the
 * catalog through ArenaCatalogCache and falls back to BuiltIn when nothing usable comes back.
 * Select and TryResolveSnapshot both find arenas with Resolve, which treats id 0 as no arena.
 */
#include "game/arena/ArenaCatalog.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/arena/ArenaCatalogCache.h"
#include "game/arena/ArenaLayoutValidator.h"
#include "game/arena/ArenaSnapshot.h"

namespace game {
namespace {

// Serves both arenas and the fixed arena. An object is parsed in place, while a string is taken as
// a resource name. A null result comes with `error` filled in, ready for the log.
template <class T>
std::shared_ptr<const T> LoadEntry(const nlohmann::json& entry, const std::string& what, std::string& error) {
  if (entry.is_object()) {
    std::string inner;
    auto asset = T::FromJson(entry, inner);
    if (!asset) error = what + ": " + inner;
    return asset;
  }
  if (!entry.is_string()) {
    error = what + " must be a resource name or an object";
    return nullptr;
  }
  const auto name = entry.get<std::string>();
  // Only named entries need a current world; inline objects can be read without one.
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) {
    error = what + " " + engine::JsonReader::Quote(name) + " needs a running world to load";
    return nullptr;
  }
  auto asset = world->GetResources().Load<T>(name);
  if (!asset) error = what + " " + engine::JsonReader::Quote(name) + " could not be loaded";
  return asset;
}

void LogDropped(const std::string& reason) { engine::Log::Error("ArenaCatalog: left out " + reason); }

std::shared_ptr<const FixedArenaDefinition> ReadFixedArena(const nlohmann::json* entry) {
  // Leaving the key out is allowed and logs nothing. Each null from this function makes the
  // constructor keep the built-in platform, so a bad fixed arena never costs the catalog its other
  // arenas.
  if (!entry) return nullptr;
  std::string error;
  auto fixed = LoadEntry<FixedArenaDefinition>(*entry, "fixed arena", error);
  if (!fixed) {
    engine::Log::Error("ArenaCatalog: " + error + "; using the built-in fixed platform");
    return nullptr;
  }
  if (!fixed->Validate(error)) {
    engine::Log::Error("ArenaCatalog: fixed arena " + engine::JsonReader::Quote(fixed->displayName) + ": " + error +
                       " (spawn points); using the built-in fixed platform");
    return nullptr;
  }
  return fixed;
}

// `where` receives the placement that failed, so the log can tell which one made the whole arena
// drop out.
bool IsPlayable(const ArenaDefinition& arena, std::string& reason) {
  std::string error;
  std::string where;
  if (ArenaLayoutValidator::ValidateEveryPlacement(arena, error, &where)) return true;
  reason = "arena " + std::to_string(arena.ArenaId()) + " " + engine::JsonReader::Quote(arena.DisplayName()) + ": " +
           error + " (" + where + ")";
  return false;
}

}  // namespace

ArenaCatalog::ArenaCatalog(std::vector<std::shared_ptr<const ArenaDefinition>> arenas,
                           std::shared_ptr<const FixedArenaDefinition> fixedArena) {
  for (auto& arena : arenas) {
    if (arena) arenas_.push_back(std::move(arena));
  }
  // The member initializer has already set the built-in platform, and keeping it on null is what
  // lets FixedArena() dereference without a check.
  if (fixedArena) fixedArena_ = std::move(fixedArena);
}

std::shared_ptr<ArenaCatalog> ArenaCatalog::FromJson(const nlohmann::json& doc, std::string& error) {
  engine::JsonReader reader(doc, "ArenaCatalog");
  const nlohmann::json* list = reader.List("arenas", "a list of arenas");
  const nlohmann::json* fixedArena = reader.Raw("fixedArena");
  // Errors in the document's own structure reject the whole catalog here, before entries are
  // looked at; from this point on a bad entry loses only itself.
  if (!reader.Finish(error)) return nullptr;
  std::vector<std::shared_ptr<const ArenaDefinition>> arenas;
  if (list) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      std::string reason;
      // The index is the position in the document, so it still points at the right entry after
      // earlier ones were left out.
      auto arena = LoadEntry<ArenaDefinition>((*list)[i], "entry " + std::to_string(i), reason);
      if (!arena) {
        LogDropped(reason);
        continue;
      }
      // Compares with kept arenas only. If entry 0 with id 5 was dropped as unplayable, entry 3
      // with id 5 can still take its place.
      const bool taken = std::any_of(arenas.begin(), arenas.end(),
                                     [&](const auto& other) { return other->ArenaId() == arena->ArenaId(); });
      if (taken) {
        LogDropped("entry " + std::to_string(i) + ": arena id " + std::to_string(arena->ArenaId()) + " is used twice");
        continue;
      }
      if (!IsPlayable(*arena, reason)) {
        LogDropped(reason);
        continue;
      }
      arenas.push_back(std::move(arena));
    }
  }
  return std::make_shared<ArenaCatalog>(std::move(arenas), ReadFixedArena(fixedArena));
}

std::shared_ptr<const ArenaCatalog> ArenaCatalog::Load() {
  auto catalog = ArenaCatalogCache::Load(engine::World::Current());
  // A catalog that was read but lost all its entries is treated like a missing one, with a log
  // message of its own to tell the two cases apart.
  if (catalog && catalog->Count() > 0) return catalog;
  engine::Log::Error(catalog ? "ArenaCatalog holds no playable arena; using the built-in arena"
                             : "ArenaCatalog is missing or unreadable; using the built-in arena");
  return BuiltIn();
}

std::shared_ptr<const ArenaCatalog> ArenaCatalog::BuiltIn() {
  return std::make_shared<const ArenaCatalog>(std::vector<std::shared_ptr<const ArenaDefinition>>{BuiltInArena()},
                                              FixedArenaDefinition::BuiltIn());
}

std::shared_ptr<const ArenaDefinition> ArenaCatalog::BuiltInArena() {
  // A cross of four pillars in region 1 looks the same at every turn and mirror; the spawn points
  // sit on the diagonals of region 2, equally far from every pillar.
  ArenaDefinitionData data;
  data.arenaId = BuiltInArenaId;
  data.displayName = "Proving Ground";
  data.sockets = {{5.0f, 0.0f}, {0.0f, 5.0f}, {-5.0f, 0.0f}, {0.0f, -5.0f}};
  // The layout has id 1 because 0 is reserved for "no layout". Its list holds indices into the
  // sockets above, so the two must change together.
  data.layouts = {ArenaLayout(1, {0, 1, 2, 3})};
  data.twoPlayerSpawns = {{-7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, 7.5f}};
  data.threePlayerSpawns = {{-7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, 7.5f}};
  data.fourPlayerSpawns = {{-7.5f, 1.2f, -7.5f}, {7.5f, 1.2f, -7.5f}, {-7.5f, 1.2f, 7.5f}, {7.5f, 1.2f, 7.5f}};
  return std::make_shared<const ArenaDefinition>(std::move(data));
}

std::shared_ptr<const ArenaDefinition> ArenaCatalog::At(int index) const {
  return index >= 0 && index < Count() ? arenas_[static_cast<std::size_t>(index)] : nullptr;
}

std::shared_ptr<const ArenaDefinition> ArenaCatalog::Resolve(std::int32_t arenaId) const {
  if (arenaId == 0) return nullptr;
  for (const auto& arena : arenas_) {
    if (arena->ArenaId() == arenaId) return arena;
  }
  return nullptr;
}

// An id of 0 or one the catalog lacks leads to a draw instead of an error.
std::shared_ptr<const ArenaDefinition> ArenaCatalog::Select(std::int32_t requested, const ArenaRandomRange& random) const {
  if (auto arena = Resolve(requested)) return arena;
  if (Count() == 0) return nullptr;
  // Without a random function the first arena is taken. The clamp below guards against a function
  // that ignores its range: with 3 arenas a draw of 7 gives index 2.
  const int drawn = random ? random(0, Count()) : 0;
  return At(std::clamp(drawn, 0, Count() - 1));
}

// The order of the checks matters: the layout is used only once found, and the region count and
// phase are bounded before they become a shift count. `arena` is written only on the two accepting
// paths.
bool ArenaCatalog::TryResolveSnapshot(const ArenaSnapshot& snapshot, std::shared_ptr<const ArenaDefinition>& arena,
                                      std::string* reason) const {
  auto refuse = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (snapshot.ArenaId == 0) {
    if (!snapshot.IsFixedPlatform()) return refuse("no arena but other fields set");
    arena = nullptr;
    return true;
  }
  if (snapshot.Round < 0) return refuse("negative round");
  auto resolved = Resolve(snapshot.ArenaId);
  if (!resolved) return refuse("unknown arena");
  // The pointer leads into the arena that `resolved` holds, so `resolved` must stay alive and
  // unmoved until the last use of the layout.
  const ArenaLayout* layout = resolved->ResolveLayout(snapshot.LayoutId);
  if (!layout) return refuse("unknown layout");
  const int regions = resolved->RegionCount();
  // With at most 30 regions the largest shift below is 1 << 30, which still fits a signed 32-bit
  // int.
  if (regions < 1 || regions > 30) return refuse("arena has no usable region count");
  if (snapshot.Phase < 0 || snapshot.Phase > regions) return refuse("phase out of range");
  if (snapshot.Rotation < 0 || snapshot.Rotation > 3) return refuse("rotation out of range");
  if ((snapshot.Rotation != 0 && !layout->AllowRotation()) || (snapshot.Mirror && !layout->AllowMirror())) {
    return refuse("rotation or mirror not allowed by the layout");
  }
  // With 4 regions and phase 1 the mask must be (1 << 3) - 1 = 7, regions 0 to 2. At phase 4 it
  // must be 0.
  if (snapshot.SafeRegionMask != (1 << (regions - snapshot.Phase)) - 1) return refuse("safe-region mask does not match the phase");
  // The outermost region still standing: 4 regions at phase 1 give 2. After the last collapse this
  // is -1, so only "no warning" is accepted then.
  const int warnable = regions - 1 - snapshot.Phase;
  if (snapshot.WarningRegion != -1 && snapshot.WarningRegion != warnable) return refuse("warning region out of range");
  // Has to precede the comparisons below: they are all false for NaN, so a NaN time would pass the
  // magnitude and order checks.
  if (!std::isfinite(snapshot.WarningStartedAt) || !std::isfinite(snapshot.CollapseAt)) return refuse("time not finite");
  if (std::fabs(snapshot.WarningStartedAt) > MaxSnapshotTime || std::fabs(snapshot.CollapseAt) > MaxSnapshotTime) {
    return refuse("time of an absurd magnitude");
  }
  if (snapshot.WarningRegion == -1 && snapshot.WarningStartedAt != 0.0) return refuse("warning time without a warning");
  // Equal times are accepted. Without a warning CollapseAt may still be set, unless every region
  // is already gone.
  if (snapshot.WarningRegion != -1 && snapshot.CollapseAt < snapshot.WarningStartedAt) {
    return refuse("collapse before its warning");
  }
  if (snapshot.Phase == regions && snapshot.CollapseAt != 0.0) return refuse("collapse planned after the last one");
  std::string error;
  if (!ArenaLayoutValidator::Validate(resolved.get(), snapshot.LayoutId, snapshot.Rotation, snapshot.Mirror, error)) {
    return refuse("placement fails the layout validator");
  }
  arena = std::move(resolved);
  return true;
}

}  // namespace game
