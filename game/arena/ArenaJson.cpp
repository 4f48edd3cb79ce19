/*
 * Reads authored JSON fields into typed targets, checking shape and integer range on the way. The
 * public readers share one pattern: look the key up, treat absence as success, convert, and report
 * a mismatch through Fail. Array readers pass an element converter to ReadArray, which commits the
 * result only once every element has converted. ReadVoidTheme is the one reader that may reach
 * outside the document, loading a named theme through the current world.
 */
#include "game/arena/ArenaJson.h"

#include <cmath>
#include <limits>

#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/arena/VoidThemeDefinition.h"

namespace game::arena_json {
namespace {

// Returns false so that a reader can set the message and leave in one statement.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }

bool ToInt32(const nlohmann::json& value, std::int32_t& out) {
  // Must come before the signed test, because the library's is_number_integer is also true for
  // unsigned values, and a huge one would wrap when read as int64. A number written with a
  // fraction, even 3.0, matches neither branch and is refused.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    out = static_cast<std::int32_t>(v);
    return true;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(v);
    return true;
  }
  return false;
}

bool ToFloat(const nlohmann::json& value, float& out) {
  // Integers pass too, so 20 reads the same as 20.0.
  if (!value.is_number()) return false;
  out = static_cast<float>(value.get<double>());
  return true;
}

template <class T, class Convert>
bool ReadArray(const nlohmann::json& obj, const char* key, std::vector<T>& out, std::string& error, const char* shape,
               Convert convert) {
  const auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_array()) return Fail(error, Quoted(key) + " must be an array of " + shape);
  // Elements gather in a separate vector, so one bad element leaves the target as it was. An empty
  // array is valid and replaces the defaults with nothing.
  std::vector<T> values;
  values.reserve(it->size());
  for (const auto& item : *it) {
    T value{};
    if (!convert(item, value)) return Fail(error, Quoted(key) + " must be an array of " + shape);
    values.push_back(value);
  }
  out = std::move(values);
  return true;
}

// Demands exactly N numbers. On failure the leading components may already be written, so callers
// pass a temporary rather than the real target.
template <int N, class V>
bool ToVector(const nlohmann::json& item, V& out) {
  if (!item.is_array() || item.size() != N) return false;
  for (int i = 0; i < N; ++i) {
    if (!ToFloat(item[i], out[i])) return false;
  }
  return true;
}

}  // namespace

// Call this before the field readers: find on a non-object reports every key as absent, so a
// document that is an array, say, would pass as one with all defaults.
bool RequireObject(const nlohmann::json& doc, const char* what, std::string& error) {
  if (doc.is_object()) return true;
  return Fail(error, std::string(what) + " must be a JSON object");
}

bool OnlyKeys(const nlohmann::json& obj, std::initializer_list<const char*> keys, std::string& error) {
  for (const auto& [name, value] : obj.items()) {
    bool known = false;
    // Names must match exactly, including case; the first unknown one ends the check and is named
    // in the error.
    for (const char* key : keys) known = known || name == key;
    if (!known) return Fail(error, "unknown field \"" + name + "\"");
  }
  return true;
}

// A key holding JSON null counts as present, so it is refused here rather than read as the
// default. The same goes for the readers below.
bool ReadInt32(const nlohmann::json& obj, const char* key, std::int32_t& out, std::string& error) {
  const auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!ToInt32(*it, out)) return Fail(error, Quoted(key) + " must be a 32-bit integer");
  return true;
}

bool ReadBool(const nlohmann::json& obj, const char* key, bool& out, std::string& error) {
  const auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_boolean()) return Fail(error, Quoted(key) + " must be true or false");
  out = it->get<bool>();
  return true;
}

bool ReadFloat(const nlohmann::json& obj, const char* key, float& out, std::string& error) {
  const auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!ToFloat(*it, out)) return Fail(error, Quoted(key) + " must be a number");
  return true;
}

bool ReadString(const nlohmann::json& obj, const char* key, std::string& out, std::string& error) {
  const auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_string()) return Fail(error, Quoted(key) + " must be a text");
  out = it->get<std::string>();
  return true;
}

bool ReadInt32Array(const nlohmann::json& obj, const char* key, std::vector<std::int32_t>& out, std::string& error) {
  return ReadArray(obj, key, out, error, "32-bit integers", ToInt32);
}

bool ReadFloatArray(const nlohmann::json& obj, const char* key, std::vector<float>& out, std::string& error) {
  return ReadArray(obj, key, out, error, "numbers", ToFloat);
}

bool ReadVec2Array(const nlohmann::json& obj, const char* key, std::vector<engine::Vec2>& out, std::string& error) {
  // The second number of each pair is the ground-plane z and lands in the vector's y.
  return ReadArray(obj, key, out, error, "[x, z] pairs", ToVector<2, engine::Vec2>);
}

bool ReadVec3Array(const nlohmann::json& obj, const char* key, std::vector<engine::Vec3>& out, std::string& error) {
  return ReadArray(obj, key, out, error, "[x, y, z] points", ToVector<3, engine::Vec3>);
}

bool ReadColor(const nlohmann::json& obj, const char* key, glm::vec4& out, std::string& error) {
  const auto it = obj.find(key);
  if (it == obj.end()) return true;
  // ToVector may stop halfway, so the colour is built here and copied only when all four
  // components are good.
  glm::vec4 color{};
  if (!ToVector<4>(*it, color)) return Fail(error, Quoted(key) + " must be a colour [r, g, b, a]");
  out = color;
  return true;
}

bool ReadVoidTheme(const nlohmann::json& obj, const char* key, std::shared_ptr<const VoidThemeDefinition>& out,
                   std::string& error) {
  const auto it = obj.find(key);
  if (it == obj.end()) return true;
  // An inline theme is parsed on the spot and needs no world. Its own error is kept and prefixed
  // with the key, so the message shows where the theme sits.
  if (it->is_object()) {
    std::string inner;
    auto theme = VoidThemeDefinition::FromJson(*it, inner);
    if (!theme) return Fail(error, Quoted(key) + ": " + inner);
    out = std::move(theme);
    return true;
  }
  if (!it->is_string()) return Fail(error, Quoted(key) + " must be a resource name or a theme object");
  const auto name = it->get<std::string>();
  // A theme given by name can be resolved only while a world is running; without one the read
  // fails instead of falling back to a default theme.
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) return Fail(error, "void theme \"" + name + "\" needs a running world to load");
  auto theme = world->GetResources().Load<VoidThemeDefinition>(name);
  if (!theme) return Fail(error, "void theme \"" + name + "\" could not be loaded");
  out = std::move(theme);
  return true;
}

}  // namespace game::arena_json
