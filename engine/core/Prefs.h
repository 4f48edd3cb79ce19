#pragma once
// Key-value preferences (int, float, text) kept in one JSON file. Save() writes atomically
// (temporary file, then rename). A file that cannot be read counts as empty; it is moved aside
// as "<file>.unreadable" (never silently overwritten) and a warning is logged.
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// What a key holds: nothing, or a value of one kind. The typed getters answer their fallback for
// both a missing key and a value of another kind; KindOf tells the two apart.
enum class PrefKind { Missing, Int, Float, String };

class Prefs {
 public:
  // Empty path: in memory only.
  explicit Prefs(std::string path = {});

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  PrefKind KindOf(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file when anything changed; false (with an error logged) when it could not.
  bool Save();
  bool Dirty() const { return dirty_; }
  const std::string& Path() const { return path_; }

  // The default file: <config home>/OrvelleSkorrun/Preferences.json, the config home being
  // XDG_CONFIG_HOME or HOME/.config, each only when absolute; empty (in memory) when neither is.
  static std::string DefaultPath();

 private:
  using Value = std::variant<int, float, std::string>;
  void LoadFile();
  std::string path_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace engine
