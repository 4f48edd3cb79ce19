#pragma once
// Strict readers for the authored arena data. Every reader leaves the target untouched when the
// key is absent (so class defaults stay) and returns false with `error` set when the value has
// the wrong shape. Unknown keys are refused so that a misspelt field never goes unnoticed.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Math.h"

namespace game {

class VoidThemeDefinition;

namespace arena_json {

bool RequireObject(const nlohmann::json& doc, const char* what, std::string& error);
bool OnlyKeys(const nlohmann::json& obj, std::initializer_list<const char*> keys, std::string& error);

bool ReadInt32(const nlohmann::json& obj, const char* key, std::int32_t& out, std::string& error);
bool ReadBool(const nlohmann::json& obj, const char* key, bool& out, std::string& error);
bool ReadFloat(const nlohmann::json& obj, const char* key, float& out, std::string& error);
bool ReadString(const nlohmann::json& obj, const char* key, std::string& out, std::string& error);
bool ReadInt32Array(const nlohmann::json& obj, const char* key, std::vector<std::int32_t>& out, std::string& error);
bool ReadFloatArray(const nlohmann::json& obj, const char* key, std::vector<float>& out, std::string& error);
// [[x, z], ...]
bool ReadVec2Array(const nlohmann::json& obj, const char* key, std::vector<engine::Vec2>& out, std::string& error);
// [[x, y, z], ...]
bool ReadVec3Array(const nlohmann::json& obj, const char* key, std::vector<engine::Vec3>& out, std::string& error);
// [r, g, b, a]
bool ReadColor(const nlohmann::json& obj, const char* key, glm::vec4& out, std::string& error);

// "voidTheme": a resource name of a VoidThemeDefinition (loaded through the current world's
// resources) or an inline theme object. Absent leaves `out` as it is.
bool ReadVoidTheme(const nlohmann::json& obj, const char* key, std::shared_ptr<const VoidThemeDefinition>& out,
                   std::string& error);

}  // namespace arena_json
}  // namespace game
