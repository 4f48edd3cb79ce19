/*
 * Reads an arena description from JSON and answers questions about its regions, timing, layouts,
 * sockets and spawn points. FromJson fills an ArenaDefinitionData through one JsonReader, with
 * ReadLayouts handling the nested layouts, and builds the definition only if the reader finishes
 * without error. Regions are counted from the innermost, 0, outwards. The lookups only read data_,
 * and they answer a bad index or id with 0, NaN, null, an empty optional or -1 instead of
 * throwing.
 */
#include "game/arena/ArenaDefinition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/JsonReader.h"

namespace game {
namespace {

// One static object serves all arenas without a theme of their own, so ThemeDefinition() can
// return a reference that stays valid.
const VoidThemeDefinition& DefaultTheme() {
  static const VoidThemeDefinition theme{};  // immutable
  return theme;
}

// The layout gets its own nested reader, so messages can name it by index. `out` is assigned only
// when the parent adopts that reader successfully.
void ReadLayout(engine::JsonReader& arena, const nlohmann::json& item, std::size_t index, ArenaLayout& out) {
  engine::JsonReader reader = arena.Nested(item, "layout " + std::to_string(index));
  // Without this test a missing id would stay 0 and be reported by ReadLayouts as the reserved id,
  // which would mislead whoever edits the document.
  if (reader.Ok() && !reader.Has("id")) reader.FailField("id", "is missing");
  std::int32_t id = 0;
  std::vector<std::int32_t> sockets;
  bool allowRotation = true;
  bool allowMirror = true;
  reader.Int("id", id);
  reader.IntList("sockets", sockets, 0);
  reader.Bool("allowRotation", allowRotation);
  reader.Bool("allowMirror", allowMirror);
  if (arena.Adopt(reader)) out = ArenaLayout(id, std::move(sockets), allowRotation, allowMirror);
}

// Stops at the first bad layout and leaves the error in the shared reader, where FromJson finds it
// through Finish().
void ReadLayouts(engine::JsonReader& reader, std::vector<ArenaLayout>& out) {
  const nlohmann::json* list = reader.List("layouts", "a list of layouts");
  if (!list) return;
  std::set<std::int32_t> ids;
  for (std::size_t i = 0; i < list->size() && reader.Ok(); ++i) {
    ArenaLayout layout;
    ReadLayout(reader, (*list)[i], i, layout);
    if (!reader.Ok()) return;
    if (layout.Id() == 0) return reader.Fail("layout id 0 is reserved for \"no layout\"");
    if (!ids.insert(layout.Id()).second) {
      return reader.Fail("layout id " + std::to_string(layout.Id()) + " is used twice");
    }
    out.push_back(std::move(layout));
  }
}

// "arena 55 "Glass Steps"", as far as the document tells.
std::string Context(const nlohmann::json& doc) {
  std::string context = "arena";
  if (!doc.is_object()) return context;
  // Runs before the reader has checked anything, so each field is used only if it has the expected
  // type.
  if (auto it = doc.find("arenaId"); it != doc.end() && it->is_number_integer()) context += " " + it->dump();
  if (auto it = doc.find("displayName"); it != doc.end() && it->is_string()) {
    context += " " + engine::JsonReader::Quote(it->get<std::string>());
  }
  return context;
}

}  // namespace

ArenaDefinition::ArenaDefinition(ArenaDefinitionData data) : data_(std::move(data)) {}

std::shared_ptr<ArenaDefinition> ArenaDefinition::FromJson(const nlohmann::json& doc, std::string& error) {
  engine::JsonReader reader(doc, Context(doc));
  ArenaDefinitionData data;
  // Removes whatever layouts the data starts with, because ReadLayouts appends and looks for
  // duplicate ids only among those it reads.
  data.layouts.clear();
  reader.Int("arenaId", data.arenaId);
  reader.Text("displayName", data.displayName);
  VoidThemeDefinition::Read(reader, "voidTheme", data.voidTheme);
  reader.Text("visual", data.visual);
  reader.Text("obstacle", data.obstacle);
  reader.FloatList("regionExtents", data.regionExtents, 0.0f, 1000.0f);
  reader.FloatList("collapseIntervals", data.collapseIntervals, 0.0f, 3600.0f);
  reader.Float("finalRegionSeconds", data.finalRegionSeconds, 0.0f, 3600.0f);
  reader.Float("warningSeconds", data.warningSeconds, 0.0f, 3600.0f);
  reader.Float("obstacleRadius", data.obstacleRadius, 0.0f, 100.0f);
  reader.Vec2List("sockets", data.sockets);
  ReadLayouts(reader, data.layouts);
  reader.Vec3List("twoPlayerSpawns", data.twoPlayerSpawns);
  reader.Vec3List("threePlayerSpawns", data.threePlayerSpawns);
  reader.Vec3List("fourPlayerSpawns", data.fourPlayerSpawns);
  // Asked only while the reader is still fine, so an earlier error is not followed by this one.
  if (reader.Ok() && data.arenaId == 0) reader.Fail("an arena needs a non-zero \"arenaId\"");
  if (!reader.Finish(error)) return nullptr;
  return std::make_shared<ArenaDefinition>(std::move(data));
}

VoidTheme ArenaDefinition::Theme() const { return ThemeDefinition().theme; }

const VoidThemeDefinition& ArenaDefinition::ThemeDefinition() const {
  return data_.voidTheme ? *data_.voidTheme : DefaultTheme();
}

float ArenaDefinition::Extent(int region) const {
  return region >= 0 && region < RegionCount() ? data_.regionExtents[static_cast<std::size_t>(region)] : 0.0f;
}

// The last phase is tested first and takes its own duration. With 4 regions, phases 0 to 2 come
// from collapseIntervals and phase 3 gives finalRegionSeconds. Anything else is NaN, which
// compares false with everything, so callers have to test for it explicitly.
float ArenaDefinition::Interval(int phase) const {
  if (phase + 1 == RegionCount()) return data_.finalRegionSeconds;
  if (phase >= 0 && phase < static_cast<int>(data_.collapseIntervals.size())) {
    return data_.collapseIntervals[static_cast<std::size_t>(phase)];
  }
  return std::numeric_limits<float>::quiet_NaN();
}

const ArenaLayout* ArenaDefinition::Layout(int index) const {
  return index >= 0 && index < LayoutCount() ? &data_.layouts[static_cast<std::size_t>(index)] : nullptr;
}

// The pointer leads into data_, so it is valid only as long as this arena is.
const ArenaLayout* ArenaDefinition::ResolveLayout(std::int32_t id) const {
  for (const auto& layout : data_.layouts) {
    if (layout.Id() == id) return &layout;
  }
  return nullptr;
}

std::optional<engine::Vec2> ArenaDefinition::Socket(int index) const {
  if (index < 0 || index >= SocketCount()) return std::nullopt;
  return data_.sockets[static_cast<std::size_t>(index)];
}

std::optional<engine::Vec2> ArenaDefinition::ResolveSocket(const ArenaLayout& layout, int index, std::int32_t rotation,
                                                           bool mirror) const {
  // Two lookups: the layout turns its own position into a socket index, and Socket() then checks
  // that index against the arena's list.
  const auto socket = Socket(layout.Socket(index));
  if (!socket) return std::nullopt;
  return Place(*socket, rotation, mirror);
}

// The mirror comes before the turns, and the order matters. (5, 2) mirrored and turned once gives
// (-5, 2), then (-2, -5); turning first would end at (2, 5). Swapping and negating coordinates
// keeps quarter turns exact, with no rounding.
engine::Vec2 ArenaDefinition::Place(engine::Vec2 point, std::int32_t rotation, bool mirror) {
  if (mirror) point.x = -point.x;
  // In C++ the remainder of a negative number is negative, so 4 is added before the second modulo:
  // -1 becomes 3, one turn backwards.
  const int turns = ((rotation % 4) + 4) % 4;
  for (int i = 0; i < turns; ++i) point = engine::Vec2(-point.y, point.x);
  return point;
}

// Regions are squares around the origin, so the larger of |x| and |y| decides. With extents 4, 8
// and 12, the point (5, -7) has reach 7 and lies in region 1. A point exactly on an edge belongs
// to the inner region. The first match wins, so extents must grow with the index.
int ArenaDefinition::RegionAt(const engine::Vec2& point) const {
  if (!engine::IsFinite(point)) return -1;
  const float reach = std::max(std::fabs(point.x), std::fabs(point.y));
  for (int i = 0; i < RegionCount(); ++i) {
    if (Extent(i) >= reach) return i;
  }
  return -1;
}

// Every count other than 2 or 3 gets the four-player set, including 1.
const std::vector<engine::Vec3>& ArenaDefinition::SpawnSet(int count) const {
  if (count == 2) return data_.twoPlayerSpawns;
  if (count == 3) return data_.threePlayerSpawns;
  return data_.fourPlayerSpawns;
}

std::optional<engine::Vec3> ArenaDefinition::Spawn(int count, int index) const {
  const auto& set = SpawnSet(count);
  // The set's size comes from the document and need not equal `count`, so the index is checked
  // against the actual list.
  if (index < 0 || index >= static_cast<int>(set.size())) return std::nullopt;
  return set[static_cast<std::size_t>(index)];
}

}  // namespace game
