#include "engine/core/Prefs.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

Prefs::Prefs(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) LoadFile();
}

namespace {
// Only an absolute folder from the environment counts: a relative one would put the file
// wherever the game happens to be started.
fs::path AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  fs::path path(value);
  return path.is_absolute() ? path : fs::path();
}
}  // namespace

std::string Prefs::DefaultPath() {
  fs::path base = AbsoluteEnv("XDG_CONFIG_HOME");
  if (base.empty()) {
    const fs::path home = AbsoluteEnv("HOME");
    if (home.empty()) return {};
    base = home / ".config";
  }
  return (base / "OrvelleSkorrun" / "Preferences.json").string();
}

void Prefs::LoadFile() {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (!in.good() && !in.eof()) doc = nlohmann::json::value_t::discarded;
  if (doc.is_discarded() || !doc.is_object()) {
    const std::string aside = path_ + ".unreadable";
    fs::rename(path_, aside, ec);
    Log::Warning("Preferences file " + path_ + " could not be read; kept as " + aside +
                 " and starting from defaults");
    return;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const auto& v = it.value();
    // Out-of-range numbers are dropped: they would wrap (huge unsigned) or not fit a float.
    if (v.is_number_unsigned()) {
      const auto u = v.get<unsigned long long>();
      if (u <= INT32_MAX) values_[it.key()] = static_cast<int>(u);
    } else if (v.is_number_integer()) {
      const auto i = v.get<long long>();
      if (i >= INT32_MIN && i <= INT32_MAX) values_[it.key()] = static_cast<int>(i);
    } else if (v.is_number_float()) {
      const double d = v.get<double>();
      if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) {
        values_[it.key()] = static_cast<float>(d);
      }
    } else if (v.is_string()) {
      values_[it.key()] = v.get<std::string>();
    }
  }
}

int Prefs::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float Prefs::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(fallback);
}

void Prefs::SetInt(std::string_view key, int value) {
  values_[std::string(key)] = value;
  dirty_ = true;
}

void Prefs::SetFloat(std::string_view key, float value) {
  values_[std::string(key)] = std::isfinite(value) ? value : 0.0f;
  dirty_ = true;
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  values_[std::string(key)] = std::string(value);
  dirty_ = true;
}

bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

PrefKind Prefs::KindOf(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return PrefKind::Missing;
  if (std::holds_alternative<int>(it->second)) return PrefKind::Int;
  if (std::holds_alternative<float>(it->second)) return PrefKind::Float;
  return PrefKind::String;
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    values_.erase(it);
    dirty_ = true;
  }
}

void Prefs::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

bool Prefs::Save() {
  if (!dirty_ || path_.empty()) {
    dirty_ = false;
    return true;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    std::visit([&](const auto& v) { doc[key] = v; }, value);
  }
  std::error_code ec;
  const fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const std::string temp = path_ + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << '\n';
    out.flush();
    if (!out.good()) {
      Log::Error("Could not write preferences to " + temp);
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    Log::Error("Could not replace preferences file " + path_ + ": " + ec.message());
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace engine
