#pragma once
// A world for shell tests: optionally backed by a preferences file in a fresh temporary folder,
// a manual clock, and the log's errors collected.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game::test {

namespace fs = std::filesystem;

// `name` must be unique within the test program.
inline fs::path FreshDir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("orvelle-shell-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

struct ShellWorld {
  fs::path dir;
  fs::path prefsFile;
  engine::World world;
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::vector<std::string> errors;

  // `prefsText` is written to the file before the world reads it; an empty name keeps the
  // preferences in memory.
  explicit ShellWorld(const std::string& name = {}, const std::string* prefsText = nullptr)
      : dir(name.empty() ? fs::path() : FreshDir(name)),
        prefsFile(name.empty() ? fs::path() : dir / "Preferences.json"),
        world(Options(prefsFile, prefsText)) {
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
  }

  void Frame() { app.Frame(1.0 / 60.0); }

 private:
  static engine::WorldOptions Options(const fs::path& file, const std::string* prefsText) {
    if (!file.empty() && prefsText) WriteText(file, *prefsText);
    return engine::WorldOptions{.prefsPath = file.string(), .logEcho = false};
  }
};

}  // namespace game::test
