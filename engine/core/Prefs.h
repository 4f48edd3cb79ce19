#pragma once
// Key-value preferences (int, float, text) kept in one JSON object file.
//
// Loading reads only a regular file of at most MaxFileBytes (a pipe, a device, a folder or a
// huge file would block or exhaust the game). A file that cannot be read counts as empty: it is
// moved aside as "<file>.unreadable" ("<file>.unreadable.2" ... up to KeptAside names, the last
// one reused once all are taken) and one warning is logged. A value that does not fit its type
// (a number beyond int or float range) drops only that key. A stale "<file>.tmp" left by an
// interrupted save is removed.
//
// Save() writes atomically: a fresh temporary file, flushed to disk, renamed over the file, then
// the folder flushed so the rename itself survives a power cut.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// What a key holds: nothing, or a value of one kind. The typed getters answer their fallback for
// both a missing key and a value of another kind; KindOf tells the two apart.
enum class PrefKind { Missing, Int, Float, String };

class Prefs {
 public:
  static constexpr std::size_t MaxFileBytes = 1024 * 1024;
  static constexpr int KeptAside = 5;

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
  std::size_t Count() const { return values_.size(); }

  // Writes the file when anything changed; false (with an error logged) when it could not.
  bool Save();
  bool Dirty() const { return dirty_; }
  const std::string& Path() const { return path_; }

  // The file's contents as Save() writes them.
  std::string ToText() const;
  // In-memory preferences from a file's contents; nullopt when the text is not a JSON object
  // (what loading a file treats as unreadable). Keys of unsupported types are left out.
  static std::optional<Prefs> FromText(std::string_view text);

  // The default file: <config home>/OrvelleSkorrun/Preferences.json, the config home being
  // XDG_CONFIG_HOME or HOME/.config, each only when absolute; empty (in memory) when neither is.
  static std::string DefaultPath();

 private:
  using Value = std::variant<int, float, std::string>;
  void LoadFile();
  bool ReadText(std::string_view text);
  void KeepAside(const std::string& why);
  std::string path_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace engine
