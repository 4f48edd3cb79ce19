#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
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

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// Closes the descriptor when it goes out of scope.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int value) : fd(value) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

enum class ReadOutcome { Missing, Read, Unreadable };

// Reads the whole file when it is a regular file of at most `limit` bytes. Opening never blocks
// (O_NONBLOCK: a named pipe without a writer would wait forever), and the size is checked both
// before and while reading, so a file that grows meanwhile is still refused.
ReadOutcome ReadBoundedFile(const std::string& path, std::size_t limit, std::string& text, std::string& why) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd < 0) {
    if (errno == ENOENT) return ReadOutcome::Missing;
    why = "it could not be opened (" + ErrnoText(errno) + ")";
    return ReadOutcome::Unreadable;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    why = "it could not be examined (" + ErrnoText(errno) + ")";
    return ReadOutcome::Unreadable;
  }
  if (!S_ISREG(info.st_mode)) {
    why = "it is not a regular file";
    return ReadOutcome::Unreadable;
  }
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limit) {
    why = "it is larger than " + std::to_string(limit) + " bytes";
    return ReadOutcome::Unreadable;
  }
  text.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = "reading it failed (" + ErrnoText(errno) + ")";
      return ReadOutcome::Unreadable;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      why = "it is larger than " + std::to_string(limit) + " bytes";
      return ReadOutcome::Unreadable;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return ReadOutcome::Read;
}

// The JSON reader refuses a whole document over one number too large for a double. Such a
// number is replaced by null first, so only its key is dropped. Strings are copied untouched.
std::string WithoutOverflowingNumbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, text.size());
      out.append(text.substr(start, i - start));
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      while (i < text.size() && std::strchr("0123456789+-.eE", text[i]) && text[i] != '\0') ++i;
      const std::string token(text.substr(start, i - start));
      errno = 0;
      const double value = std::strtod(token.c_str(), nullptr);
      out.append(std::isinf(value) ? std::string("null") : token);
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// Flushes a folder's entries (a rename inside it) to disk.
void SyncFolder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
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
  // A temporary file still there is the remains of an interrupted save: the real file is whole.
  const std::string temp = path_ + ".tmp";
  struct stat tempInfo {};
  if (::lstat(temp.c_str(), &tempInfo) == 0 && !S_ISDIR(tempInfo.st_mode)) ::unlink(temp.c_str());

  std::string text;
  std::string why;
  switch (ReadBoundedFile(path_, MaxFileBytes, text, why)) {
    case ReadOutcome::Missing:
      return;
    case ReadOutcome::Unreadable:
      KeepAside(why);
      return;
    case ReadOutcome::Read:
      if (!ReadText(text)) KeepAside("it is not a JSON object");
      return;
  }
}

bool Prefs::ReadText(std::string_view text) {
  nlohmann::json doc = nlohmann::json::parse(WithoutOverflowingNumbers(text), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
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
  return true;
}

void Prefs::KeepAside(const std::string& why) {
  // The first free name, so an earlier unreadable file is never replaced; once all are taken
  // the last name is reused.
  std::string aside;
  for (int n = 1; n <= KeptAside; ++n) {
    aside = path_ + ".unreadable" + (n == 1 ? std::string() : "." + std::to_string(n));
    struct stat info {};
    if (::lstat(aside.c_str(), &info) != 0 && errno == ENOENT) break;
  }
  std::error_code ec;
  fs::rename(path_, aside, ec);
  if (ec) {
    Log::Warning("Preferences file " + path_ + " could not be read: " + why +
                 "; it could not be moved aside either (" + ec.message() + "); starting from defaults");
    return;
  }
  Log::Warning("Preferences file " + path_ + " could not be read: " + why + "; kept as " + aside +
               " and starting from defaults");
}

std::optional<Prefs> Prefs::FromText(std::string_view text) {
  Prefs prefs;
  if (!prefs.ReadText(text)) return std::nullopt;
  return prefs;
}

std::string Prefs::ToText() const {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& entry : values_) {
    std::visit([&](const auto& v) { doc[entry.first] = v; }, entry.second);
  }
  // Replaced, not refused: a text set by the game that is not valid UTF-8 must not stop a save.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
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
  const std::string text = ToText();
  std::error_code ec;
  const fs::path target(path_);
  const fs::path folder = target.parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  const std::string temp = path_ + ".tmp";
  // A fresh file (O_EXCL after removing any leftover): never writes through a planted link.
  ::unlink(temp.c_str());
  {
    FileDescriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.fd < 0) {
      Log::Error("Could not write preferences to " + temp + ": " + ErrnoText(errno));
      return false;
    }
    if (!WriteAll(out.fd, text) || ::fsync(out.fd) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      Log::Error("Could not write preferences to " + temp + ": " + ErrnoText(error));
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    ::unlink(temp.c_str());
    Log::Error("Could not replace preferences file " + path_ + ": " + ec.message());
    return false;
  }
  SyncFolder(folder);
  dirty_ = false;
  return true;
}

}  // namespace engine
